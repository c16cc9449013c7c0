/*
 * Paints a round floating button whose look follows its checked state. setInverted sets that state
 * together with the tooltip and the symbol property, and paintEvent and symbolName read it back. A
 * click leaves the state alone because nextCheckState is empty, so the owner has to answer it by
 * calling setInverted. Painting and hit testing share circleRect, which keeps the visible circle
 * and the clickable area the same.
 */
#include "ui/controls/InversionButton.hpp"

#include <QPainter>
#include <QPainterPath>

#include "ui/style/SymbolIcons.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

InversionButton::InversionButton(QWidget* parent) : QAbstractButton(parent) {
  // Has to come before setInverted, since setChecked does nothing on a button that is not
  // checkable.
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Invert source layout"));
  setFixedSize(sizeHint());
  setInverted(false);
  setAttribute(Qt::WA_TranslucentBackground);
}

void InversionButton::setInverted(bool inverted) {
  setChecked(inverted);
  setToolTip(inverted ? QStringLiteral("Disable source inversion") : QStringLiteral("Invert source layout"));
  // Read after setChecked, because symbolName depends on the new state.
  setProperty(kSymbolNameProperty, symbolName());
  update();
}

QString InversionButton::symbolName() const {
  return isChecked() ? QStringLiteral("arrow.up.arrow.down.circle.fill") : QStringLiteral("arrow.up.arrow.down.circle");
}

// The widget is 36 + 2 * 12 = 60 on a side and the circle starts at (12, 8), which leaves 8 above
// it and 16 below for the shadow that falls 4 down.
QRectF InversionButton::circleRect() const { return {kShadowMargin, kShadowMargin - 4.0, kSide, kSide}; }

QSize InversionButton::sizeHint() const { return {kSide + 2 * kShadowMargin, kSide + 2 * kShadowMargin}; }

// Clicks in the shadow's margin miss: the distance from the centre (30, 26) must be at most 18,
// compared as squares. At (13, 9) that gives 289 + 289 = 578, more than 324, so it is outside.
bool InversionButton::hitButton(const QPoint& position) const {
  const QPointF d = QPointF(position) - circleRect().center();
  return d.x() * d.x() + d.y() * d.y() <= (kSide / 2.0) * (kSide / 2.0);
}

void InversionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle = circleRect();
  QPainterPath outline;
  outline.addEllipse(circle);
  shadows_.draw(painter, outline, {VornaPalette::withOpacity(Qt::black, 0.28), 8, {0, 4}}, devicePixelRatioF());
  painter.fillPath(outline, VornaPalette::withOpacity(VornaPalette::rgb(0.17, 0.18, 0.2), 0.94));
  painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), isChecked() ? 0.58 : 0.28), 1));
  painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
  if (hasFocus()) {
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.9), 2));
    painter.drawEllipse(circle.adjusted(-2, -2, 2, 2));
  }
  const double side = 20;
  drawSymbol(painter, QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side), symbolName(),
             VornaPalette::accent());
}

}  // namespace vorna
