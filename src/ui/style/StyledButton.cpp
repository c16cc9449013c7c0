/*
 * Paints a push button by hand and works out its own size, leaving clicks, keys and focus to
 * QAbstractButton. Setters store a choice and call updateGeometry where it can change the size, so
 * that the layout asks for sizeHint again. sizeHint and paintEvent share symbolSide and
 * horizontalPadding, which keeps the measured size in step with the drawing. Colours are worked
 * out at each paint from look, tint, foreground, hover and press.
 */
#include "ui/style/StyledButton.hpp"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

constexpr double kSymbolTitleSpacing = 5;
constexpr double kDisabledOpacity = 0.4;

}  // namespace

StyledButton::StyledButton(ButtonLook look, QWidget* parent) : QAbstractButton(parent), look_(look) {
  setFont(textFont(TextStyle::body));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  // In a layout, Fixed holds the button at sizeHint; minimumSizeHint, and with it an elided title,
  // comes into play once the owner sets a policy that may shrink.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

StyledButton::StyledButton(const QString& title, const QString& symbolName, ButtonLook look, QWidget* parent)
    : StyledButton(look, parent) {
  setTitle(title);
  setSymbol(symbolName);
}

void StyledButton::setLook(ButtonLook look) {
  if (look == look_) return;
  look_ = look;
  updateGeometry();
  update();
}

void StyledButton::setControlSize(ControlSize size) {
  if (size == controlSize_) return;
  controlSize_ = size;
  updateGeometry();
  update();
}

void StyledButton::setTitle(const QString& title) {
  if (title == text()) return;
  setText(title);
  refreshAccessibleName();
  updateGeometry();
}

void StyledButton::setSymbol(const QString& symbolName) {
  if (symbolName == symbolName_) return;
  symbolName_ = symbolName;
  // symbolName_ must be set before this: the property's WRITE accessor is setSymbol itself, so the
  // call comes back in and ends at the equality check. With the old name still stored it would
  // recurse without end.
  setProperty(kSymbolNameProperty, symbolName);
  updateGeometry();
  update();
}

void StyledButton::setTint(std::optional<QColor> tint) {
  if (tint == tint_) return;
  tint_ = tint;
  update();
}

void StyledButton::setForeground(std::optional<QColor> color) {
  if (color == foreground_) return;
  foreground_ = color;
  update();
}

void StyledButton::setSymbolSide(std::optional<double> side) {
  symbolSide_ = side;
  updateGeometry();
  update();
}

void StyledButton::setContentFrame(std::optional<QSizeF> frame) {
  contentFrame_ = frame;
  updateGeometry();
  update();
}

void StyledButton::setHelp(const QString& help) {
  if (help == help_) return;
  help_ = help;
  setToolTip(help);
  refreshAccessibleName();
}

// With a title the accessible name is cleared, which lets Qt fall back on the button's text;
// without one the help text has to name the icon.
void StyledButton::refreshAccessibleName() { setAccessibleName(text().isEmpty() ? help_ : QString()); }

QColor StyledButton::contentColor() const {
  if (foreground_) return *foreground_;
  switch (look_) {
    case ButtonLook::borderedProminent:
      return Qt::white;
    case ButtonLook::bordered:
    case ButtonLook::plain:
      return tint_.value_or(QColor(Qt::white));
  }
  return Qt::white;
}

QColor StyledButton::bezelColor() const {
  // Pressed wins over hovered, and a disabled button does not react to hover. A bordered tint goes
  // from 0.24 to 0.28 hovered and 0.34 pressed.
  const double lift = isDown() ? 0.10 : (isHovered_ && isEnabled() ? 0.04 : 0.0);
  switch (look_) {
    case ButtonLook::bordered:
      if (tint_) return VornaPalette::withOpacity(*tint_, 0.24 + lift);
      return VornaPalette::withOpacity(Qt::white, 0.10 + lift);
    case ButtonLook::borderedProminent: {
      const QColor base = tint_.value_or(VornaPalette::accent());
      // lighter takes a percentage: hovered gives 100 + 6 = 106, pressed 100 + 15 = 115.
      return lift > 0 ? base.lighter(100 + static_cast<int>(lift * 150)) : base;
    }
    case ButtonLook::plain:
      return Qt::transparent;
  }
  return Qt::transparent;
}

double StyledButton::symbolSide() const {
  if (symbolSide_) return std::max(0.0, *symbolSide_);
  // pixelSize is -1 for a font set in points, so its height times 0.75 is used instead. A 13 pixel
  // font gives 13 * 1.15 = 14.95, rounded to 15.
  const double pixels = font().pixelSize() > 0 ? font().pixelSize() : QFontMetricsF(font()).height() * 0.75;
  return std::round(pixels * 1.15);
}

QSizeF StyledButton::contentSize() const {
  if (contentFrame_) return *contentFrame_;
  const QFontMetricsF metrics(font());
  double width = 0;
  double height = 0;
  if (!symbolName_.isEmpty()) {
    width = symbolSide();
    height = symbolSide();
  }
  if (!text().isEmpty()) {
    // The gap counts only with a symbol ahead of the title: a symbol of 15 and a title 40.2 wide
    // give 15 + 5 + 41 = 61.
    if (width > 0) width += kSymbolTitleSpacing;
    width += std::ceil(metrics.horizontalAdvance(text()));
    height = std::max(height, std::ceil(metrics.height()));
  }
  return {width, height};
}

double StyledButton::horizontalPadding() const {
  if (look_ == ButtonLook::plain) return 0;
  const bool iconOnly = text().isEmpty();
  if (controlSize_ == ControlSize::small) return iconOnly ? 4 : 7;
  return iconOnly ? 6 : 8;
}

double StyledButton::bezelHeight() const { return controlSize_ == ControlSize::small ? 20 : 24; }

QSize StyledButton::sizeHint() const {
  const QSizeF content = contentSize();
  const double width = content.width() + 2 * horizontalPadding();
  // The bezel height is a minimum: in a regular button, content 18 high stays at 24, while content
  // 24 high gives 28.
  const double height = look_ == ButtonLook::plain ? content.height() : std::max(bezelHeight(), content.height() + 4);
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize StyledButton::minimumSizeHint() const {
  const QSize hint = sizeHint();
  if (text().isEmpty()) return hint;
  // A title may be elided down to its symbol and an ellipsis.
  const double symbol = symbolName_.isEmpty() ? 0 : symbolSide() + kSymbolTitleSpacing;
  const double ellipsis = QFontMetricsF(font()).horizontalAdvance(QStringLiteral("…"));
  return {static_cast<int>(std::ceil(symbol + ellipsis + 2 * horizontalPadding())), hint.height()};
}

void StyledButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(kDisabledOpacity);

  const QRectF bounds = QRectF(rect());
  const double radius = controlSize_ == ControlSize::small ? 5 : 6;
  if (look_ != ButtonLook::plain) {
    QPainterPath bezel;
    bezel.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(bezel, bezelColor());
  }
  if (hasFocus() && isEnabled()) {
    // A prominent button is filled with the accent (or its tint), where an accent ring would
    // vanish: its ring is white.
    const QColor ring = look_ == ButtonLook::borderedProminent ? QColor(Qt::white) : VornaPalette::accent();
    painter.setPen(QPen(VornaPalette::withOpacity(ring, 0.9), 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width of 2, so that the stroke is not cut off at the widget's edge.
    painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), radius, radius);
  }

  // The content, centred; a title that does not fit is elided at the end.
  const QColor color = contentColor();
  const QFontMetricsF metrics(font());
  const double available = std::max(0.0, bounds.width() - 2 * horizontalPadding());
  const double side = symbolName_.isEmpty() ? 0 : symbolSide();
  const double symbolPart = side > 0 && !text().isEmpty() ? side + kSymbolTitleSpacing : side;
  const QString title =
      text().isEmpty() ? QString() : metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, available - symbolPart));
  // Measured after eliding, so that centring uses the width really drawn. A regular bordered
  // button 100 wide has 84 available; a symbol part of 20 and a title of 40 start at 50 - 30 = 20.
  const double titleWidth = title.isEmpty() ? 0 : metrics.horizontalAdvance(title);
  const double contentWidth =
      contentFrame_ ? std::min(available, contentFrame_->width()) : std::min(available, symbolPart + titleWidth);
  double x = contentAlignment_.testFlag(Qt::AlignLeft) ? bounds.left() + horizontalPadding()
                                                       : bounds.center().x() - contentWidth / 2;
  // An icon alone in a frame is centred by its own side, whatever the alignment: 12 in a frame of
  // 16 starts 6 left of the centre, where the frame's width would put it 8 left.
  if (contentFrame_ && !symbolName_.isEmpty() && title.isEmpty()) x = bounds.center().x() - side / 2;
  const double centreY = bounds.center().y();
  if (side > 0) {
    drawSymbol(painter, QRectF(x, centreY - side / 2, side, side), symbolName_, color);
    x += symbolPart;
  }
  if (!title.isEmpty()) {
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(QRectF(x, bounds.top(), titleWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
  }
}

// Only Qt::AlignLeft is told apart; other values centre the content. The size does not depend on
// it, so a repaint is enough.
void StyledButton::setContentAlignment(Qt::Alignment alignment) {
  contentAlignment_ = alignment;
  update();
}

void StyledButton::enterEvent(QEnterEvent* event) {
  isHovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void StyledButton::leaveEvent(QEvent* event) {
  isHovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void StyledButton::changeEvent(QEvent* event) {
  // A new font changes the title's width and, unless a side was set, the symbol's.
  if (event->type() == QEvent::FontChange) updateGeometry();
  QAbstractButton::changeEvent(event);
}

}  // namespace vorna
