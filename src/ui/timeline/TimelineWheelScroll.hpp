#pragma once

// Wheel and touchpad scrolling over the track columns while the timeline is zoomed in: the
// larger of the horizontal and the reversed vertical delta moves the timeline sideways, so
// that an ordinary mouse wheel travels along the time axis. A tie goes to the horizontal
// delta. Touchpads and other devices that report pixel deltas move by those points; a
// line-based wheel moves 12 points per notch (120 eighths of a degree). A wheel turned away
// from the user moves toward the timeline's start, toward the user toward its end.
//
// An event that moves nothing because its delta is 0.05 or less, or because the content fits
// its view, is left to the lanes' vertical scrolling; an event that moves the timeline, or
// would move it past either end (held there), is consumed. Pure.

#include <QPoint>
#include <optional>

namespace vorna {

struct TimelineWheelDelta {
  double dx = 0;         // positive moves toward the end
  double dy = 0;         // positive: a wheel turned away from the user
  bool precise = false;  // pixel deltas (factor 1) rather than notches (factor 12)
};

// The delta of a wheel event: its pixel delta when it has one, else its angle delta in
// notches.
TimelineWheelDelta timelineWheelDelta(QPoint pixelDelta, QPoint angleDelta);

// The new horizontal offset for a delta at `offset` within 0...maxOffset, or none when the
// event passes on.
std::optional<double> wheelScrollOffset(const TimelineWheelDelta& delta, double offset, double maxOffset);

}  // namespace vorna
