#pragma once

// Where the workspace screen puts its regions, in whole points: the left column (header over
// canvas), a 1-point hairline, and the right column split into the control center, a 1-point
// hairline and the timeline. The split ignores the content's sizes: 0.45 and 0.55 of the
// width less the divider, the right column's halves 0.5 each of its height less the divider.
// A size of 1 point or less leaves columns of 0.

#include <QRect>
#include <QSize>

namespace vorna {

struct WorkspaceScreenGeometry {
  QRect leftColumn;
  QRect columnDivider;
  QRect rightColumn;
  QRect controlCenter;
  QRect rowDivider;
  QRect timeline;
};

WorkspaceScreenGeometry workspaceScreenGeometry(QSize size);

// The left column's content: the header at its own height on top, the canvas below, both
// inset 24 points with 16 between them. Empty rectangles when the column is too small.
struct WorkspaceLeftColumnGeometry {
  QRect header;
  QRect canvas;
};

WorkspaceLeftColumnGeometry workspaceLeftColumnGeometry(const QRect& column, int headerHeight);

}  // namespace vorna
