/*
 * Works out where a picker row's text goes and paints what surrounds it, both from the same
 * padding, symbol and check mark sizes, so a change to those constants moves text and symbols
 * together. Painting runs from back to front: fill, frame, focus ring, leading symbol, check mark.
 * The painter is the caller's, and a pen set here stays set afterwards.
 */
#include "ui/controls/PickerOptionRowPainting.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/controls/ControlText.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

QRectF pickerRowTextRect(QSizeF size, bool selected) {
  // A row 200 wide has its text from 34 to 184, or to 170 when selected, 8 short of the check mark
  // that starts at 178. A row too narrow for text gets width 0, not a negative one.
  const double left = kPickerRowPadding + kPickerRowIconFrame + 8;
  const double right = size.width() - kPickerRowPadding - 8 - (selected ? kPickerRowCheckSide : 0);
  return {left, kPickerRowPadding, std::max(0.0, right - left), size.height() - 2 * kPickerRowPadding};
}

void paintPickerRowChrome(QPainter& painter, QSizeF size, const QString& symbol, PickerRowState state) {
  const QRectF rect({0, 0}, size);
  QPainterPath shape;
  // Half a unit in, so the 1-wide stroke centred on this path stays inside the row.
  shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(shape, state.selected ? VornaPalette::withOpacity(VornaPalette::accent(), state.pressed ? 0.16 : 0.1)
                                         : VornaPalette::withOpacity(Qt::white, state.pressed ? 0.08 : 0.045));
  painter.setPen(QPen(state.selected ? VornaPalette::withOpacity(VornaPalette::accent(), 0.28)
                                     : VornaPalette::withOpacity(Qt::white, 0.04),
                      1));
  painter.drawPath(shape);
  if (state.focused) {
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.9), 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 7, 7);
  }

  const double iconSide = 14;
  drawSymbol(painter,
             QRectF(kPickerRowPadding + (kPickerRowIconFrame - iconSide) / 2, (size.height() - iconSide) / 2, iconSide,
                    iconSide),
             symbol, state.selected ? VornaPalette::accent() : secondaryTextColor());
  if (state.selected) {
    drawSymbol(painter,
               QRectF(size.width() - kPickerRowPadding - kPickerRowCheckSide, (size.height() - kPickerRowCheckSide) / 2,
                      kPickerRowCheckSide, kPickerRowCheckSide),
               QStringLiteral("checkmark.circle.fill"), VornaPalette::accent());
  }
}

}  // namespace vorna
