#pragma once

// Paints the scrolled part of the timeline area: the frame ruler on top, the lanes below it
// with their overlays (edit-range band and marks, playhead, hover line, chunk drop
// indicator, highlight markers, bottom fade). Only what meets the exposed rectangle is drawn,
// so a playback tick repaints a thin strip. Main thread only.

#include <QPainter>
#include <QRectF>
#include <optional>

#include "ui/timeline/ShapeTimelineDrag.hpp"
#include "ui/timeline/TimelineLaneGeometry.hpp"

namespace vorna {

class AudioWaveformCache;
class DropShadowCache;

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
  const ShapeTimelineDragPreview* shapeDrag = nullptr;  // the Shapes lane's drag in progress
  // The area's caches of drag shadows and waveform bars; without them nothing is cached
  // (no shadows, no waveform bars).
  DropShadowCache* shadows = nullptr;
  AudioWaveformCache* waveforms = nullptr;
};

void paintTimelineArea(QPainter& painter, const TimelineAreaFrame& frame, const QRectF& exposed);

// The playhead's x and the capsule's rectangle in viewport coordinates: what a playback tick
// must repaint.
double playheadViewportX(const TimelineAreaFrame& frame);
QRectF frameCapsuleRect(const TimelineAreaFrame& frame, double time, const QFontMetricsF& metrics);

}  // namespace vorna
