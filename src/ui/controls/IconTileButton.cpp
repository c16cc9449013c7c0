/*
 * Paints a fixed-size square button holding one symbol, with its look taken from a stored Look.
 * The setters for symbol and colour skip unchanged values and otherwise request a repaint;
 * paintEvent then layers fill, focus ring and symbol.
 */
#include "ui/controls/IconTileButton.hpp"

#include <QPainter>
#include <QPainterPath>

#include "ui/style/SymbolIcons.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

IconTileButton::IconTileButton(const QString& symbolName, Look look, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
  setSymbol(symbolName);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(look_.side, look_.side);
}

void IconTileButton::setSymbol(const QString& symbolName) {
  if (symbolName == symbolName_) return;
  symbolName_ = symbolName;
  setProperty(kSymbolNameProperty, symbolName);
  update();
}

void IconTileButton::setColor(const QColor& color) {
  if (color == look_.color) return;
  look_.color = color;
  update();
}

void IconTileButton::setHelp(const QString& help) {
  setToolTip(help);
  // The button shows no text, so the help also serves as its accessible name.
  setAccessibleName(help);
}

void IconTileButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool usable = isEnabled();
  // Qt sets this attribute on a widget disabled in its own right, not through its parent. A tile
  // inside a disabled section therefore does not add its own dimming.
  if (testAttribute(Qt::WA_ForceDisabled)) painter.setOpacity(0.42);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(rect()), look_.cornerRadius, look_.cornerRadius);
  // A pressed tile is lighter by this much: a fill of 0.08 becomes 0.16.
  const double lift = isDown() ? 0.08 : 0.0;
  painter.fillPath(
      tile, VornaPalette::withOpacity(Qt::white, (usable ? look_.fillOpacity : look_.disabledFillOpacity) + lift));
  if (hasFocus()) {
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.9), 2));
    // Inset by half the pen width so that the 2-wide ring is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), look_.cornerRadius, look_.cornerRadius);
  }
  const double side = look_.symbolSide;
  drawSymbol(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), symbolName_, look_.color);
}

}  // namespace vorna
