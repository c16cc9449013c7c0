#pragma once

// What the source and audio picker rows draw alike, around their own texts: the background
// and its frame, the focus ring, the leading symbol and the check mark of the selected row.
//
// Main thread only.

#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace vorna {

// How a row stands now.
struct PickerRowState {
  bool selected = false;
  bool pressed = false;
  bool focused = false;
};

// Inside a row: its padding, the frame of its leading symbol and the side of its check mark.
inline constexpr double kPickerRowPadding = 8;
inline constexpr double kPickerRowIconFrame = 18;
inline constexpr double kPickerRowCheckSide = 14;

// Where a row of `size` draws its text: right of the symbol, left of the check mark when the
// row is selected, within the padding.
QRectF pickerRowTextRect(QSizeF size, bool selected);

// The background (the accent at 0.1, 0.16 pressed, stroked at 0.28 when selected; else white
// at 0.045, 0.08 pressed, stroked at 0.04; corner 8), the focus ring, `symbol` at the left
// (the accent when selected, else the secondary text colour) and, when selected, the check
// mark at the right.
void paintPickerRowChrome(QPainter& painter, QSizeF size, const QString& symbol, PickerRowState state);

}  // namespace vorna
