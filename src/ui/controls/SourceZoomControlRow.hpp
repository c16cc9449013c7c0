#pragma once

// The zoom row of a source card: "Zoom" above six equal-width wrapping cells: the five zoom
// levels (100% to 200%, the slot's level selected) and a reset button that is usable while
// the level is not 100%. Clicks only report the choice. Its accessible name is the slot name
// followed by " zoom".
//
// Main thread only.

#include <QWidget>
#include <array>
#include <functional>

#include "document/CompositionEnums.hpp"
#include "document/SourceID.hpp"

namespace vorna {

class PopupOptionButton;
class StyledButton;

class SourceZoomControlRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::array<ZoomLevel, 5> kLevels = {ZoomLevel::oneHundred, ZoomLevel::oneTwentyFive,
                                                       ZoomLevel::oneFifty, ZoomLevel::oneSeventyFive,
                                                       ZoomLevel::twoHundred};

  SourceZoomControlRow(SourceID sourceID, std::function<void(ZoomLevel)> onSelect, std::function<void()> onReset,
                       QWidget* parent = nullptr);

  void setSelectedZoom(ZoomLevel zoom);

  PopupOptionButton* option(ZoomLevel level) const;
  StyledButton* resetButton() const { return reset_; }

 private:
  std::array<PopupOptionButton*, 5> options_{};
  StyledButton* reset_;
};

}  // namespace vorna
