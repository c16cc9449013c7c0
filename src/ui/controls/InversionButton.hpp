#pragma once

// The button floated over the two source cards that swaps their places: a 36-point circle on
// a dark translucent material, stroked with the accent (0.58 inverted, 0.28 otherwise), with
// a soft shadow, showing "arrow.up.arrow.down.circle" (".fill" while inverted) in the
// accent. Its help text names what a click would do; its accessible name is always "Invert
// source layout" and its checked state is the inversion. A click only reports the intent.
//
// Main thread only.

#include <QAbstractButton>

#include "ui/style/DropShadowCache.hpp"

namespace vorna {

class InversionButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kSide = 36;
  static constexpr int kShadowMargin = 12;

  explicit InversionButton(QWidget* parent = nullptr);

  void setInverted(bool inverted);
  bool isInverted() const { return isChecked(); }
  QString symbolName() const;
  // The circle in the widget (the rest is room for the shadow).
  QRectF circleRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;
  void nextCheckState() override {}

 private:
  DropShadowCache shadows_{4};
};

}  // namespace vorna
