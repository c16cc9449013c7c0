#pragma once

// Paints an action lane: its blocks, or a collapsed group's ranges. A block is the lane colour
// at 0.72 under a white outline (0.9 and 2 points when selected, else 0.18 and 1 point) with
// its short value caption (caption 2, bold, white at 0.92, shrinking to 0.65 before it is cut,
// 4 points in); a range is the group colour at 0.78, outlined white while any of its blocks is
// selected, without caption. Only what meets the exposed rectangle is drawn, found by binary
// search among the lane's ordered items. Main thread only.

#include <QColor>
#include <QPainter>
#include <QRectF>

#include "ui/timeline/TimelineAreaPainter.hpp"

namespace vorna {

// The colour of an action row: Layout violet, Popup coral, zoom blue, framing teal,
// visibility amber.
QColor actionLaneColour(const TimelineLaneRow& row);

void paintActionTrack(QPainter& painter, const TimelineAreaFrame& frame, const TimelineLaneRow& row,
                      const QRectF& exposed);

}  // namespace vorna
