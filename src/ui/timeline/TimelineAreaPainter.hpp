#pragma once

// Paints the scrolled part of the timeline area: the frame ruler on top, the lanes below it
// with their overlays (edit-range band and marks, playhead, hover line, chunk drop
// indicator, highlight markers, bottom fade). Only what meets the exposed rectangle is drawn,
// so a playback tick repaints a thin strip. Main thread only.

#include <QPainter>
#include <QRectF>
#include <optional>

#include "ui/timeline/TimelineLaneGeometry.hpp"

namespace vorna {

inline constexpr double kRulerHeight = 34;
inline constexpr double kLanesTop = 50;  // the ruler's height and the stack's spacing of 16

struct TimelineAreaFrame {
  explicit TimelineAreaFrame(LaneContent lanes) : content(lanes) {}

  LaneContent content;
  double horizontalOffset = 0;  // content x at the viewport's left edge
  double verticalOffset = 0;    // lane y at the top of the lanes region
  QSizeF viewportSize;
  std::optional<double> hoverTimestamp;
  const std::optional<TimelineChunkDragState>* chunkDrag = nullptr;
  std::optional<double> dropMarkerTime;
  std::optional<std::pair<double, double>> displayedEditRange;
};

void paintTimelineArea(QPainter& painter, const TimelineAreaFrame& frame, const QRectF& exposed);

// The playhead's x and the capsule's rectangle in viewport coordinates: what a playback tick
// must repaint.
double playheadViewportX(const TimelineAreaFrame& frame);
QRectF frameCapsuleRect(const TimelineAreaFrame& frame, double time, const QFontMetricsF& metrics);

}  // namespace vorna
