#pragma once

// The window-stage row of a source card: "Window Stage" with the staging status (only when
// given: one line, cut at the end) above "Auto resize" and "Stage". For a slot that is not
// bound to a window both buttons are disabled and drawn at 0.42. Where the desktop does not
// let its window be staged, the reason stands in one line under the title (shrinking to
// 0.82, then cut, the whole of it as its tooltip) and the buttons are disabled too. Clicks
// only report. Its accessible name is the slot name followed by " window stage".
//
// Main thread only.

#include <QWidget>
#include <functional>
#include <optional>

#include "document/SourceID.hpp"

namespace vorna {

class FittedTextLabel;
class PopupOptionButton;

class SourceWindowStageControlRow : public QWidget {
  Q_OBJECT

 public:
  SourceWindowStageControlRow(SourceID sourceID, std::function<void()> onAutoResize, std::function<void()> onStage,
                              QWidget* parent = nullptr);

  // `unavailable`: why staging cannot be done here, when it cannot.
  void setState(const std::optional<QString>& status, bool isWindowSource,
                const std::optional<QString>& unavailable = std::nullopt);

  FittedTextLabel* statusLabel() const { return status_; }
  FittedTextLabel* unavailableLabel() const { return unavailable_; }
  PopupOptionButton* autoResizeButton() const { return autoResize_; }
  PopupOptionButton* stageButton() const { return stage_; }

 private:
  FittedTextLabel* status_;
  FittedTextLabel* unavailable_;
  PopupOptionButton* autoResize_;
  PopupOptionButton* stage_;
};

}  // namespace vorna
