/*
 * Cuts a size into rectangles by taking the 1-point divider off first, rounding one part and
 * handing the remainder to the other, so that parts and divider tile the area without gap or
 * overlap. Both functions work on their arguments alone, and lengths that would turn negative are
 * held at 0.
 */
#include "ui/workspace/WorkspaceScreenGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

namespace {

constexpr int kDivider = 1;
constexpr int kInset = 24;
constexpr int kSpacing = 16;

// `share` of `total`, rounded to a whole point; the other part takes the rest, so the two
// always add up to `total`.
int part(int total, double share) { return static_cast<int>(std::lround(total * share)); }

}  // namespace

WorkspaceScreenGeometry workspaceScreenGeometry(QSize size) {
  const int width = std::max(0, size.width());
  const int height = std::max(0, size.height());
  const int columns = std::max(0, width - kDivider);
  const int left = part(columns, 0.45);
  const int right = columns - left;

  WorkspaceScreenGeometry g;
  g.leftColumn = QRect(0, 0, left, height);
  g.columnDivider = QRect(left, 0, std::min(kDivider, width), height);
  g.rightColumn = QRect(left + kDivider, 0, right, height);

  const int rows = std::max(0, height - kDivider);
  // `std::lround` takes a half away from zero, so an odd count favours the upper part: a height of
  // 802 leaves 801 rows, 401 above and 400 below.
  const int top = part(rows, 0.5);
  g.controlCenter = QRect(g.rightColumn.left(), 0, right, top);
  g.rowDivider = QRect(g.rightColumn.left(), top, right, std::min(kDivider, height));
  g.timeline = QRect(g.rightColumn.left(), top + kDivider, right, rows - top);
  return g;
}

WorkspaceLeftColumnGeometry workspaceLeftColumnGeometry(const QRect& column, int headerHeight) {
  const int width = std::max(0, column.width() - 2 * kInset);
  const int height = std::max(0, column.height() - 2 * kInset);
  const int header = std::min(height, std::max(0, headerHeight));
  const int canvas = std::max(0, height - header - kSpacing);
  WorkspaceLeftColumnGeometry g;
  g.header = QRect(column.left() + kInset, column.top() + kInset, width, header);
  // `QRect::bottom()` is the last row inside, hence the + 1: in a column 700 high at 0, a header
  // of 40 covers rows 24 to 63 and the canvas starts at 80 with 596 rows.
  g.canvas = QRect(column.left() + kInset, g.header.bottom() + 1 + kSpacing, width, canvas);
  return g;
}

}  // namespace vorna
