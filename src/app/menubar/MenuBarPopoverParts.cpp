#include "app/menubar/MenuBarPopoverParts.hpp"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/style/FittedText.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {
namespace {

constexpr double kCornerRadius = 8;
constexpr double kDisabledOpacity = 0.46;

void drawRoundedBox(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& outline) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(rect, kCornerRadius, kCornerRadius);
  if (outline.alpha() > 0) {
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
  }
}

}  // namespace

MenuBarChipView::MenuBarChipView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(36);
}

void MenuBarChipView::setChip(MenuBarChip chip) {
  if (chip.symbol == chip_.symbol && chip.color == chip_.color && chip.text == chip_.text &&
      chip.isUnset == chip_.isUnset) {
    return;
  }
  chip_ = std::move(chip);
  setToolTip(chip_.text);
  setAccessibleName(chip_.text);
  setProperty(kSymbolNameProperty, chip_.symbol);
  update();
}

void MenuBarChipView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  drawRoundedBox(painter, box, VornaPalette::withOpacity(chip_.color, chip_.isUnset ? 0.06 : 0.4),
                 VornaPalette::withOpacity(chip_.color, chip_.isUnset ? 0.14 : 0.78));
  const double side = 15;
  const QRectF icon(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  drawSymbol(painter, icon, chip_.symbol, VornaPalette::withOpacity(chip_.color, chip_.isUnset ? 0.38 : 1.0));
}

MenuBarActionButton::MenuBarActionButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
  const QString title = kind == Kind::record ? QStringLiteral("Record") : QStringLiteral("Pause");
  setToolTip(title);
  setAccessibleName(title);
  setProperty(kSymbolNameProperty,
              kind == Kind::record ? QStringLiteral("record.circle.fill") : QStringLiteral("pause.fill"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setFixedWidth(44);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void MenuBarActionButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

void MenuBarActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool enabled = isEnabled();
  painter.setOpacity(enabled ? 1.0 : kDisabledOpacity);
  const QRectF box = rect();
  QColor fill;
  QColor outline;
  QColor iconColor;
  if (kind_ == Kind::record) {
    fill = VornaPalette::withOpacity(VornaPalette::accent(), enabled ? 1.0 : 0.28);
    outline = Qt::transparent;
    iconColor = Qt::black;
  } else {
    fill = VornaPalette::withOpacity(Qt::white, enabled ? 0.1 : 0.04);
    outline = VornaPalette::withOpacity(Qt::white, 0.12);
    iconColor = Qt::white;
  }
  if (isDown()) fill = fill.darker(115);
  drawRoundedBox(painter, box, fill, outline);
  const double side = 16;
  drawSymbol(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
             property(kSymbolNameProperty).toString(), iconColor);
}

MenuBarStateBlock::MenuBarStateBlock(QWidget* parent) : QWidget(parent) { setFixedWidth(44); }

void MenuBarStateBlock::setState(const QString& label, const QColor& dotColor, const QString& timeText) {
  if (label == label_ && dotColor == dot_ && timeText == time_) return;
  label_ = label;
  dot_ = dotColor;
  time_ = timeText;
  setAccessibleName(label_ + QLatin1Char(' ') + time_);
  update();
}

void MenuBarStateBlock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double width = this->width();
  const QFont labelFont = textFont(TextStyle::caption2, TextWeight::semibold);
  const QFont timeFont = monospacedDigitsFont(textStylePixelSize(TextStyle::caption2), TextWeight::semibold);
  const double lineHeight = textStylePixelSize(TextStyle::caption2) + 3;
  const double total = 8 + 8 + lineHeight + 8 + lineHeight;
  double y = (height() - total) / 2;

  painter.setPen(Qt::NoPen);
  painter.setBrush(dot_);
  painter.drawEllipse(QRectF(width / 2 - 4, y, 8, 8));
  y += 16;
  painter.setPen(VornaPalette::withOpacity(Qt::white, 0.55));
  drawFittedText(painter, QRectF(0, y, width, lineHeight), Qt::AlignCenter, fitText(label_, labelFont, width, 0.72));
  y += lineHeight + 8;
  painter.setPen(VornaPalette::accent());
  drawFittedText(painter, QRectF(0, y, width, lineHeight), Qt::AlignCenter, fitText(time_, timeFont, width, 0.72));
}

}  // namespace vorna
