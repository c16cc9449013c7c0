#pragma once

// The framing row of a source card: "Framing", the fit modes Smart, Fit and Fill, the
// anchors offered for the selected mode (none for Fit), and the position line with its
// reset button. It shows the framing and the two aspect ratios it is given and reports a
// complete new framing through `onSelect` (see SourceFramingChoices) or a reset through
// `onResetPosition`. Its accessible name is the slot name followed by " framing".
//
// Main thread only.

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "document/SourceFraming.hpp"
#include "document/SourceID.hpp"

class QHBoxLayout;

namespace vorna {

class FittedTextLabel;
class IconTileButton;
class PopupOptionButton;

class SourceFramingControlRow : public QWidget {
  Q_OBJECT

 public:
  SourceFramingControlRow(SourceID sourceID, std::function<void(SourceFraming)> onSelect,
                          std::function<void()> onResetPosition, QWidget* parent = nullptr);

  void setState(const SourceFraming& framing, double sourceAspectRatio, double targetAspectRatio);

  PopupOptionButton* fitModeButton(SourceFitMode mode) const;
  // The anchor buttons shown now, in order, with their anchors.
  std::vector<std::pair<SourceAnchor, PopupOptionButton*>> anchorButtons() const;
  QWidget* anchorRow() const { return anchorRow_; }
  FittedTextLabel* positionLabel() const { return position_; }
  IconTileButton* resetPositionButton() const { return resetPosition_; }

 private:
  std::function<void(SourceFraming)> onSelect_;
  SourceFraming framing_;  // what the row shows, to build the choices from
  std::array<PopupOptionButton*, 3> fitModes_{};
  QWidget* anchorRow_;
  std::array<PopupOptionButton*, 3> anchors_{};
  std::array<SourceAnchor, 3> anchorValues_{};
  FittedTextLabel* position_;
  IconTileButton* resetPosition_;
};

}  // namespace vorna
