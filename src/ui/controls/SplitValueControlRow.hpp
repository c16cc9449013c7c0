#pragma once

// The split row of a source card: "Split" above the five split options (100, 75, 50, 25, 0)
// in equal-width wrapping cells (spacing 8, row spacing 8, at least 48 wide), each 36 high.
// The option equal to the card's split is checked and drawn on the accent at 0.78 with a
// white stroke at 0.22; while a popup is set the split does not apply: no option is checked
// and all are dim (white at 0.055), yet they stay clickable. A click calls `onSelect` with
// the option; the row's accessible name is "Source 1 split percentage" (or "Source 2 ...").
//
// Main thread only.

#include <QAbstractButton>
#include <QWidget>
#include <array>
#include <functional>

#include "document/CompositionEnums.hpp"
#include "document/SourceID.hpp"

namespace vorna {

// One split option: its percentage, shrinking to 0.84 before it is cut.
class SplitOptionButton : public QAbstractButton {
  Q_OBJECT

 public:
  SplitOptionButton(SplitValue value, QWidget* parent = nullptr);

  SplitValue value() const { return value_; }
  void setDim(bool dim);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  SplitValue value_;
  bool isDim_ = false;
};

class SplitValueControlRow : public QWidget {
  Q_OBJECT

 public:
  // The options in the order shown: largest first.
  static constexpr std::array<SplitValue, 5> kOptions = {SplitValue::hundred, SplitValue::seventyFive,
                                                         SplitValue::fifty, SplitValue::twentyFive, SplitValue::zero};

  SplitValueControlRow(SourceID sourceID, std::function<void(SplitValue)> onSelect, QWidget* parent = nullptr);

  void setState(SplitValue selectedValue, bool isPopupActive);
  SplitOptionButton* option(SplitValue value) const;

 private:
  std::array<SplitOptionButton*, 5> options_{};
  std::function<void(SplitValue)> onSelect_;
};

}  // namespace vorna
