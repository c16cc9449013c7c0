/*
 * Paints a checkable button whose symbol and title are centred as one block, and reports its size
 * to layouts. The checked, enabled and focus states are read afresh at each paint and choose the
 * colours. The font set in the constructor drives the size hint, the symbol's side and the fitting
 * of the title.
 */
#include "ui/controls/PopupOptionButton.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/style/FittedText.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

constexpr double kSpacing = 8;
constexpr double kMinimumScale = 0.82;
constexpr double kSidePadding = 6;

}  // namespace

PopupOptionButton::PopupOptionButton(const QString& title, const QString& symbolName, QWidget* parent)
    : QAbstractButton(parent), symbolName_(symbolName) {
  setText(title);
  setCheckable(true);
  setFont(textFont(TextStyle::caption, TextWeight::semibold));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (!symbolName.isEmpty()) setProperty(kSymbolNameProperty, symbolName);
}

void PopupOptionButton::setSymbol(const QString& symbolName) {
  if (symbolName == symbolName_) return;
  symbolName_ = symbolName;
  setProperty(kSymbolNameProperty, symbolName);
  update();
}

QSize PopupOptionButton::sizeHint() const {
  // QFont::pixelSize() is -1 for a font set in points, so this and the symbol's side in paintEvent
  // need a font set in pixels.
  const double symbol = symbolName_.isEmpty() ? 0 : font().pixelSize() + kSpacing;
  const double title = QFontMetricsF(font()).horizontalAdvance(text());
  return {static_cast<int>(std::ceil(symbol + title + 2 * kSidePadding)), kHeight};
}

// Width 0 lets a layout squeeze the button below its title's width; paintEvent then fits the title
// to what is left.
QSize PopupOptionButton::minimumSizeHint() const { return {0, kHeight}; }

void PopupOptionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Qt sets this attribute on a widget disabled by its own setEnabled(false), not on one that is
  // disabled through its parent.
  if (testAttribute(Qt::WA_ForceDisabled)) painter.setOpacity(0.42);

  const bool selected = isChecked();
  const bool usable = isEnabled();
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(frame, 8, 8);
  painter.fillPath(shape,
                   selected ? VornaPalette::accent() : VornaPalette::withOpacity(Qt::white, usable ? 0.08 : 0.055));
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, selected ? 0.22 : (usable ? 0.06 : 0.035)), 1));
  painter.drawPath(shape);
  if (hasFocus()) {
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), selected ? 0.5 : 0.9), 2));
    painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 7, 7);
  }

  const QColor content = selected ? QColor(Qt::black) : QColor(Qt::white);
  const double available = std::max(0.0, width() - 2 * kSidePadding);
  const double symbolSide = symbolName_.isEmpty() ? 0 : font().pixelSize() * 1.1;
  // The gap counts only when there is a title, so a symbol alone is centred exactly.
  const double symbolPart = symbolSide > 0 ? symbolSide + (text().isEmpty() ? 0 : kSpacing) : 0;
  const FittedText title = fitText(text(), font(), std::max(0.0, available - symbolPart), kMinimumScale);
  const double titleWidth = title.lines.isEmpty() ? 0 : QFontMetricsF(title.font).horizontalAdvance(title.lines[0]);
  // With width 120, a 12-pixel font and a title 40 wide, the symbol part is 13.2 + 8 = 21.2 and
  // the block 61.2, so x is 60 - 30.6 = 29.4 and the title starts at 50.6. Capping the block at
  // the available width keeps x from going left of the side padding.
  double x = width() / 2.0 - std::min(available, symbolPart + titleWidth) / 2;
  if (symbolSide > 0) {
    drawSymbol(painter, QRectF(x, height() / 2.0 - symbolSide / 2, symbolSide, symbolSide), symbolName_, content);
    x += symbolPart;
  }
  painter.setPen(content);
  drawFittedText(painter, QRectF(x, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
}

}  // namespace vorna
