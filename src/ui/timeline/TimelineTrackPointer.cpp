/*
 * Decides whether a pointer position belongs to a chunk, first by height within the media band,
 * then by turning x into a time.
 */
#include "ui/timeline/TimelineTrackPointer.hpp"

#include <algorithm>

namespace vorna {

bool liesOnChunk(const LaneContent& content, QPointF point) {
  // Stays -1 when there is no media row, so no point can match.
  double bandBottom = -1;
  for (const TimelineLaneRow& row : content.layout.rows) {
    if (row.isMediaRow()) bandBottom = std::max(bandBottom, row.top + row.height);
  }
  if (bandBottom < 0 || point.y() < 0 || point.y() > bandBottom) return false;
  const TimelineAreaScale& scale = content.scale;
  const double x = point.x() - scale.trackStart();
  if (x < 0 || x > scale.contentWidth || !(scale.contentWidth > 0)) return false;
  // With 20 seconds over a width of 400, x = 100 is 5 seconds.
  const double time = x / scale.contentWidth * scale.displayDuration;
  const double length = content.inputs.timelineLength();
  return std::any_of(content.chunks.segments.begin(), content.chunks.segments.end(),
                     [&](const RecordingSegment& s) { return s.startTime <= time && time <= s.effectiveEnd(length); });
}

}  // namespace vorna
