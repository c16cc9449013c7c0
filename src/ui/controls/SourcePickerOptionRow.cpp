/*
 * Sizes and paints one picker row from its own copy of the option, with Qt's checked state
 * standing for the selection. The size hint, the reported name and the painting use the same two
 * fonts, and the last two fit the name to the same rectangle, so shownName() returns what
 * paintEvent() draws.
 */
#include "ui/controls/SourcePickerOptionRow.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/controls/ControlText.hpp"
#include "ui/controls/PickerOptionRowPainting.hpp"
#include "ui/style/FittedText.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

QFont nameFont() { return textFont(TextStyle::caption, TextWeight::semibold); }
QFont detailFont() { return textFont(TextStyle::caption2, TextWeight::medium); }

}  // namespace

SourcePickerOptionRow::SourcePickerOptionRow(CaptureSourceOption option, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), option_(std::move(option)) {
  // The checked state stores the selection, while the empty nextCheckState() keeps a click from
  // toggling it; it changes through setSelected().
  setCheckable(true);
  setChecked(isSelected);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // From here on read option_, since the parameter was moved from in the initializer list.
  setProperty(kSymbolNameProperty, sourceKindSymbol(option_.kind));
  setAccessibleName(oneLine(option_.displayName));
  setAccessibleDescription(oneLine(option_.detail));
}

QRectF SourcePickerOptionRow::textRect() const { return pickerRowTextRect(size(), isChecked()); }

QString SourcePickerOptionRow::shownName() const {
  const FittedText name = fitText(oneLine(option_.displayName), nameFont(), textRect().width(), 1.0);
  // value(0) yields an empty string instead of reading out of range when the fit has no line.
  return name.lines.value(0);
}

QSize SourcePickerOptionRow::sizeHint() const {
  double height = QFontMetricsF(nameFont()).height();
  if (!option_.detail.empty()) height += 2 + QFontMetricsF(detailFont()).height();
  // Rounded up so that fractional font heights are not clipped: lines of 14.5 and 12.25 with a
  // padding of 8 need 14.5 + 2 + 12.25 + 16 = 44.75, so 45.
  return {200, static_cast<int>(std::ceil(height + 2 * kPickerRowPadding))};
}

QSize SourcePickerOptionRow::minimumSizeHint() const { return {0, sizeHint().height()}; }

void SourcePickerOptionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPickerRowChrome(painter, size(), sourceKindSymbol(option_.kind), {isChecked(), isDown(), hasFocus()});

  const QRectF text = textRect();
  const FittedText name = fitText(oneLine(option_.displayName), nameFont(), text.width(), 1.0);
  const bool hasDetail = !option_.detail.empty();
  const FittedText detail = fitText(oneLine(option_.detail), detailFont(), text.width(), 1.0);
  const double total = name.height() + (hasDetail ? 2 + detail.height() : 0);
  // Centres name and detail as one block: 28.75 of text in a height of 45 starts at 8.125.
  double y = (height() - total) / 2;
  painter.setPen(primaryTextColor());
  drawFittedText(painter, QRectF(text.left(), y, text.width(), name.height()), Qt::AlignLeft | Qt::AlignTop, name);
  if (hasDetail) {
    y += name.height() + 2;
    painter.setPen(secondaryTextColor());
    drawFittedText(painter, QRectF(text.left(), y, text.width(), detail.height()), Qt::AlignLeft | Qt::AlignTop,
                   detail);
  }
}

}  // namespace vorna
