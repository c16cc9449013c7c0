#pragma once

// The content of the Layout section: the popup switch ("Popup", "Off" or "On") and, only
// while a popup is set, the groups "Primary", "Position", and "Size" beside "Shape", with
// the popup's current choices selected. Each click calls one live-direction action; the
// selection follows the composition the panel shows next.
//
// Main thread only.

#include <QWidget>
#include <vector>

#include "document/CompositionState.hpp"
#include "ui/controls/ControlCenterInputs.hpp"

namespace vorna {

class LabeledValueButton;
class PopupControlGroup;
class PopupOptionButton;

class LayoutControlsView : public QWidget {
  Q_OBJECT

 public:
  // `actions` belong to the panel and outlive this view.
  explicit LayoutControlsView(const ControlCenterActions& actions, QWidget* parent = nullptr);

  void setComposition(const CompositionState& composition);

  LabeledValueButton* popupSwitch() const { return popupSwitch_; }
  QWidget* groups() const { return groups_; }
  // Every option button of the four groups, in the order shown.
  const std::vector<PopupOptionButton*>& options() const { return options_; }
  // The option titled `title` ("Source 1", "BR", "M", ...), or null.
  PopupOptionButton* option(const QString& title) const;

 private:
  struct Option {
    PopupOptionButton* button;
    std::function<bool(const PopupState&)> isSelected;
  };

  PopupOptionButton* addOption(PopupControlGroup& group, const QString& title, const QString& symbol,
                               std::function<bool(const PopupState&)> isSelected, std::function<void()> action);

  const ControlCenterActions& actions_;
  LabeledValueButton* popupSwitch_;
  QWidget* groups_;
  std::vector<PopupOptionButton*> options_;
  std::vector<Option> selection_;
};

}  // namespace vorna
