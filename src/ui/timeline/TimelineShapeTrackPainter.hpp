#pragma once

// Paints the Shapes lane: one background per packed row, each shape's bar where it is (or,
// while dragged, where the drop would put it) in its fill colour (0.34 bordered, else 0.86)
// under a white outline (2 points when selected, else 0.22 and 1 point) with the kind's
// symbol and name; the selected shape's trim handles; and while a drag runs the dragged
// bar at 0.58 with the accent line at the dragged edge and the time pill 18 points above the
// lane. Main thread only.

#include <QColor>
#include <QPainter>
#include <QRectF>

#include "ui/timeline/TimelineAreaPainter.hpp"

namespace vorna {

// Teal for pixelated shapes, else the standard colour of the shape's colour.
QColor shapeFillColour(const ShapeClip& shape);

// The lane's times for the frame.
ShapeLaneTimes shapeLaneTimes(const TimelineAreaFrame& frame);

// The pill's rectangle for a dragged edge at content x (lane-content coordinates).
QRectF shapeDragPillRect(const TimelineAreaFrame& frame, const TimelineLaneRow& row, double edgeX);

void paintShapeTrack(QPainter& painter, const TimelineAreaFrame& frame, const TimelineLaneRow& row,
                     const QRectF& exposed);

}  // namespace vorna
