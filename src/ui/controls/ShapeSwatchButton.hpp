#pragma once

// One colour swatch of the Shapes section: a 20-point circle in the colour, ringed in the
// accent (2 points) when it is the selected shape's colour, else in white at 0.28 (1 point),
// casting a shadow of black at 0.35 (radius 2, 1 down). Its help text is the colour's name
// capitalised ("Cyan"), also its accessible name. The selection is its checked state, set by
// the owner; a click only reports.
//
// Main thread only.

#include <QAbstractButton>

#include "document/ShapeEnums.hpp"

namespace vorna {

class ShapeSwatchButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr double kDiameter = 20;

  explicit ShapeSwatchButton(ShapeColor color, QWidget* parent = nullptr);

  ShapeColor color() const { return color_; }
  bool isSelected() const { return isChecked(); }
  void setSelected(bool selected) { setChecked(selected); }
  // "White", "Black", "Red", "Orange", "Cyan".
  static QString helpText(ShapeColor color);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  ShapeColor color_;
};

}  // namespace vorna
