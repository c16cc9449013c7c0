#pragma once

// The canvas's guide drawings: the dashed safe-zone guides along the inside of the safe
// zone's edges, one dashed guide line, and the square grid texture of an empty block.
// They take no pointer input.

#include <QRectF>

class QPainter;

namespace vorna {

enum class GuideAxis { horizontal, vertical };

// One dashed line through the middle of `bounds` along `axis`: white at 0.24, 1 wide, butt
// caps, dashes 6 on 6 off from the start.
void paintDashedGuideLine(QPainter& painter, const QRectF& bounds, GuideAxis axis);

// The four guides inside `frame` (the layout's safe-zone frame): 1-point lines along its
// top, bottom, left and right edges.
void paintSafeZoneGuides(QPainter& painter, const QRectF& frame);

// Lines every 28 points from the top-left corner of `bounds`, vertical then horizontal,
// white at 0.45, 0.6 wide; the right and bottom edges get a line only at a multiple of 28.
void paintGridPattern(QPainter& painter, const QRectF& bounds);

}  // namespace vorna
