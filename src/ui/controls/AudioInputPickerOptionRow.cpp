/*
 * Shows one input as a checkable button whose checked state is the selection. Painting and
 * `shownName` fit the name with the same font, rectangle and scale, so both cut it alike.
 */
#include "ui/controls/AudioInputPickerOptionRow.hpp"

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

}  // namespace

AudioInputPickerOptionRow::AudioInputPickerOptionRow(AudioInputDefinition input, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), input_(std::move(input)) {
  // Checkable only to hold the selection: `nextCheckState` is empty, so a click leaves the mark
  // alone until the owner calls `setSelected`.
  setCheckable(true);
  setChecked(isSelected);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(oneLine(input_.displayName));
}

QRectF AudioInputPickerOptionRow::textRect() const { return pickerRowTextRect(size(), isChecked()); }

QString AudioInputPickerOptionRow::shownName() const {
  return fitText(oneLine(input_.displayName), nameFont(), textRect().width(), 1.0).lines.value(0);
}

QSize AudioInputPickerOptionRow::sizeHint() const {
  // Rounded up so a fractional font height is not cut: 14.2 with padding 8 on both sides gives
  // 30.2, hence 31.
  return {200, static_cast<int>(std::ceil(QFontMetricsF(nameFont()).height() + 2 * kPickerRowPadding))};
}

// Zero width lets a layout make the row narrower than its hint; the name is then cut to fit.
QSize AudioInputPickerOptionRow::minimumSizeHint() const { return {0, sizeHint().height()}; }

void AudioInputPickerOptionRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPickerRowChrome(painter, size(), QStringLiteral("mic"), {isChecked(), isDown(), hasFocus()});
  const QRectF text = textRect();
  const FittedText name = fitText(oneLine(input_.displayName), nameFont(), text.width(), 1.0);
  painter.setPen(primaryTextColor());
  drawFittedText(painter, QRectF(text.left(), (height() - name.height()) / 2, text.width(), name.height()),
                 Qt::AlignLeft | Qt::AlignTop, name);
}

}  // namespace vorna
