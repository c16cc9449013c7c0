#include "ui/controls/SourcePickerOptionRow.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/controls/ControlText.hpp"
#include "ui/style/FittedText.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

constexpr double kPadding = 8;
constexpr double kIconFrame = 18;
constexpr double kCheckSide = 14;

QFont nameFont() { return textFont(TextStyle::caption, TextWeight::semibold); }
QFont detailFont() { return textFont(TextStyle::caption2, TextWeight::medium); }

}  // namespace

SourcePickerOptionRow::SourcePickerOptionRow(CaptureSourceOption option, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), option_(std::move(option)) {
  setCheckable(true);
  setChecked(isSelected);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setProperty(kSymbolNameProperty, sourceKindSymbol(option_.kind));
  setAccessibleName(oneLine(option_.displayName));
  setAccessibleDescription(oneLine(option_.detail));
}

QRectF SourcePickerOptionRow::textRect() const {
  const double left = kPadding + kIconFrame + 8;
  const double right = width() - kPadding - 8 - (isChecked() ? kCheckSide : 0);
  return {left, kPadding, std::max(0.0, right - left), height() - 2 * kPadding};
}

QString SourcePickerOptionRow::shownName() const {
  const FittedText name = fitText(oneLine(option_.displayName), nameFont(), textRect().width(), 1.0);
  return name.lines.value(0);
}

QSize SourcePickerOptionRow::sizeHint() const {
  double height = QFontMetricsF(nameFont()).height();
  if (!option_.detail.empty()) height += 2 + QFontMetricsF(detailFont()).height();
  return {200, static_cast<int>(std::ceil(height + 2 * kPadding))};
}

QSize SourcePickerOptionRow::minimumSizeHint() const { return {0, sizeHint().height()}; }

void SourcePickerOptionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool selected = isChecked();
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(shape, selected ? VornaPalette::withOpacity(VornaPalette::accent(), isDown() ? 0.16 : 0.1)
                                   : VornaPalette::withOpacity(Qt::white, isDown() ? 0.08 : 0.045));
  painter.setPen(QPen(
      selected ? VornaPalette::withOpacity(VornaPalette::accent(), 0.28) : VornaPalette::withOpacity(Qt::white, 0.04),
      1));
  painter.drawPath(shape);
  if (hasFocus()) {
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.9), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
  }

  const double iconSide = 14;
  drawSymbol(painter, QRectF(kPadding + (kIconFrame - iconSide) / 2, (height() - iconSide) / 2, iconSide, iconSide),
             sourceKindSymbol(option_.kind), selected ? VornaPalette::accent() : secondaryTextColor());

  const QRectF text = textRect();
  const FittedText name = fitText(oneLine(option_.displayName), nameFont(), text.width(), 1.0);
  const bool hasDetail = !option_.detail.empty();
  const FittedText detail = fitText(oneLine(option_.detail), detailFont(), text.width(), 1.0);
  const double total = name.height() + (hasDetail ? 2 + detail.height() : 0);
  double y = (height() - total) / 2;
  painter.setPen(primaryTextColor());
  drawFittedText(painter, QRectF(text.left(), y, text.width(), name.height()), Qt::AlignLeft | Qt::AlignTop, name);
  if (hasDetail) {
    y += name.height() + 2;
    painter.setPen(secondaryTextColor());
    drawFittedText(painter, QRectF(text.left(), y, text.width(), detail.height()), Qt::AlignLeft | Qt::AlignTop,
                   detail);
  }
  if (selected)
    drawSymbol(painter, QRectF(width() - kPadding - kCheckSide, (height() - kCheckSide) / 2, kCheckSide, kCheckSide),
               QStringLiteral("checkmark.circle.fill"), VornaPalette::accent());
}

}  // namespace vorna
