/*
 * Paints a round colour swatch in a fixed square, from back to front: soft shadow, colour disc,
 * selection ring, focus ring. The colour given at construction supplies both the fill and the help
 * text, while the ring follows the checked state at each paint.
 */
#include "ui/controls/ShapeSwatchButton.hpp"

#include <QPainter>
#include <QPainterPath>

#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

// Room around the circle for its ring and shadow.
constexpr int kSide = 26;

}  // namespace

ShapeSwatchButton::ShapeSwatchButton(ShapeColor color, QWidget* parent) : QAbstractButton(parent), color_(color) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(kSide, kSide);
  setToolTip(helpText(color_));
  setAccessibleName(helpText(color_));
}

QString ShapeSwatchButton::helpText(ShapeColor color) {
  // The colour's case name with its first letter capitalised.
  for (const auto& entry : EnumTraits<ShapeColor>::cases) {
    if (entry.value != color) continue;
    QString name = QString::fromLatin1(entry.raw.data(), static_cast<qsizetype>(entry.raw.size()));
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
  }
  // A colour that the traits table doesn't list gets an empty text.
  return {};
}

QSize ShapeSwatchButton::sizeHint() const { return {kSide, kSide}; }

void ShapeSwatchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // In the 26-unit square the circle spans 3 to 23 across and 2.5 to 22.5 down.
  const QRectF circle((width() - kDiameter) / 2, (height() - kDiameter) / 2 - 0.5, kDiameter, kDiameter);

  // The shadow: black at 0.35, 1 down, softened over about 2 points.
  for (int ring = 2; ring >= 1; --ring) {
    painter.setPen(Qt::NoPen);
    // The wider ring comes first at about 0.12, then the narrower at 0.175; they overlap, so the
    // shadow darkens towards the circle.
    painter.setBrush(VornaPalette::withOpacity(Qt::black, 0.35 / (ring + 1)));
    painter.drawEllipse(circle.translated(0, 1).adjusted(-ring, -ring, ring, ring));
  }
  painter.setBrush(VornaPalette::withOpacity(Qt::black, 0.35));
  painter.drawEllipse(circle.translated(0, 1));

  // The pen is still off from the shadow loop, so the disc has no outline yet.
  painter.setBrush(VornaPalette::shapeSwatch(color_));
  painter.drawEllipse(circle);
  const bool selected = isChecked();
  const double line = selected ? 2 : 1;
  // Without clearing the brush, the ellipses below would be filled too and cover the disc.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(selected ? VornaPalette::accent() : VornaPalette::withOpacity(Qt::white, 0.28), line));
  // Inset by half the line so the ring's outer edge meets the disc's: a 2-wide line is centred 1
  // inside.
  painter.drawEllipse(circle.adjusted(line / 2, line / 2, -line / 2, -line / 2));
  if (hasFocus()) {
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.9), 1));
    painter.drawEllipse(circle.adjusted(-2.5, -2.5, 2.5, 2.5));
  }
}

}  // namespace vorna
