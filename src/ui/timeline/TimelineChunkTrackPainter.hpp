#pragma once

// Paints the chunk bars of a source lane, and the drag layers that the audio lane's clips
// share with them. Bottom to top, a bar is its body (the lane colour at 0.82), the white
// selection outline and, while it is dragged, the accent outline; a dragged bar is drawn at
// opacity 0.62, shifted by the drag's translation, over a soft black shadow, and above its
// neighbours. Main thread only.

#include <QColor>
#include <QPainter>
#include <QRectF>

#include "ui/timeline/TimelineAreaPainter.hpp"

namespace vorna {

class DropShadowCache;

inline constexpr double kChunkCornerRadius = 6;
inline constexpr double kDraggedChunkOpacity = 0.62;

// The chunk drag in progress of a frame, or null.
const TimelineChunkDragState* chunkDragOf(const TimelineAreaFrame& frame);

// Beneath a dragged bar: black at 0.48, blur radius 12, 6 points down.
void paintChunkDragShadow(QPainter& painter, DropShadowCache* shadows, const QRectF& bar);
// Over a dragged bar: the accent outline, 2 points wide.
void paintChunkDragOutline(QPainter& painter, const QRectF& bar);

// The chunk bars of a source row that meet `exposed` (lane-content coordinates).
void paintChunkTrack(QPainter& painter, const TimelineAreaFrame& frame, const TimelineLaneRow& row,
                     const QColor& colour, const QRectF& exposed);

}  // namespace vorna
