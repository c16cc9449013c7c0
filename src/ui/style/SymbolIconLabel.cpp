/*
 * Draws one tinted symbol through drawSymbol; the setters ask for a repaint, and the icon size
 * also drives the layout through sizeHint.
 */
#include "ui/style/SymbolIconLabel.hpp"

#include <QPainter>
#include <cmath>

#include "ui/style/SymbolIcons.hpp"

namespace vorna {

SymbolIconLabel::SymbolIconLabel(const QString& symbolName, QWidget* parent) : QWidget(parent) {
  setSymbolName(symbolName);
  setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolIconLabel::setSymbolName(const QString& name) {
  if (name == symbolName_) return;
  symbolName_ = name;
  update();
}

void SymbolIconLabel::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void SymbolIconLabel::setIconSize(double side) {
  // A negative side becomes 0, at which drawSymbol returns without drawing.
  side_ = std::max(0.0, side);
  updateGeometry();
  update();
}

QSize SymbolIconLabel::sizeHint() const {
  const int side = static_cast<int>(std::ceil(side_));
  return {side, side};
}

void SymbolIconLabel::paintEvent(QPaintEvent*) {
  if (symbolName_.isEmpty()) return;
  QPainter painter(this);
  // In a widget smaller than the icon the icon shrinks instead of being cut: 16 in a widget 20 by
  // 12 is drawn at 12.
  const double side = std::min({side_, static_cast<double>(width()), static_cast<double>(height())});
  const QRectF box(rect().center().x() + 0.5 - side / 2, rect().center().y() + 0.5 - side / 2, side, side);
  drawSymbol(painter, box, symbolName_, color_);
}

}  // namespace vorna
