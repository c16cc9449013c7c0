/*
 * Draws a row with a symbol, a title and a value, using the button's text as the title. setValue
 * stores the value and asks for a repaint, and paintEvent lays out both ends from the current
 * width. The value gets its space first and the title is elided into what is left. sizeHint adds
 * up the same parts with a wider gap between the texts.
 */
#include "ui/controls/LabeledValueButton.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/controls/ControlText.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

LabeledValueButton::LabeledValueButton(const QString& title, const QString& symbolName, QWidget* parent)
    : QAbstractButton(parent), symbolName_(symbolName) {
  setText(title);
  // The symbol's side is taken from pixelSize, which Qt reports as -1 for a font sized in points,
  // so the font has to be set in pixels.
  setFont(textFont(TextStyle::body));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setProperty(kSymbolNameProperty, symbolName);
}

void LabeledValueButton::setValue(const QString& value) {
  if (value == value_) return;
  value_ = value;
  update();
}

// An empty value is measured as "Off", so the row keeps room for a short value before one is set.
QSize LabeledValueButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  const double width = font().pixelSize() * 1.2 + 6 + metrics.horizontalAdvance(text()) + 16 +
                       metrics.horizontalAdvance(value_.isEmpty() ? QStringLiteral("Off") : value_);
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height())) + 6};
}

// A zero minimum width lets a narrow panel squeeze the row, and the title then shortens. The
// height stays fixed.
QSize LabeledValueButton::minimumSizeHint() const { return {0, sizeHint().height()}; }

void LabeledValueButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (hasFocus()) {
    // Inset by 1, the 2-wide pen stays wholly inside the widget.
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.9), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
  const QFontMetricsF metrics(font());
  const double side = font().pixelSize() * 1.2;
  drawSymbol(painter, QRectF(0, (height() - side) / 2, side, side), symbolName_, Qt::white);
  const double valueWidth = metrics.horizontalAdvance(value_);
  painter.setFont(font());
  painter.setPen(secondaryTextColor());
  // The extra 1 keeps fractional text widths from clipping the value.
  painter.drawText(QRectF(width() - valueWidth - 1, 0, valueWidth + 1, height()), Qt::AlignRight | Qt::AlignVCenter,
                   value_);
  const double titleLeft = side + 6;
  // In a row 200 wide with a symbol side of 18 and a value 30 wide, the title starts at 24 and
  // gets 200 - 30 - 8 - 24 = 138. The limit at 0 covers rows too narrow for any title.
  const double titleWidth = std::max(0.0, width() - valueWidth - 8 - titleLeft);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(titleLeft, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text(), Qt::ElideRight, titleWidth));
}

}  // namespace vorna
