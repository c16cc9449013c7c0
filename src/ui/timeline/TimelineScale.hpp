#pragma once

// The one time-to-position scale of the timeline area: the display duration, the label,
// track and zoomed content widths, the zoom steps and the automatic scrolling that keeps the
// playhead in view. Ruler, lanes, playhead, hover, drags and scrolling all map through it.
// Lengths are points, times seconds. Pure arithmetic; nothing fails.

#include <optional>

namespace vorna {

// max(5, ceil(length / 5) * 5) of length = max(timelineDuration, elapsedTime): the timeline
// rounded up to whole 5 s, never below 5 s. Values that are not finite count as 0.
double timelineDisplayDuration(double timelineDuration, double elapsedTime);

// The zoom exponent's step; zoom lies in 0...1.
inline constexpr double kTimelineZoomStep = 0.08;
// Zoom comparisons allow this much, so that eight steps (0.64) and thirteen (1) land exactly.
inline constexpr double kTimelineZoomTolerance = 1e-9;

double zoomedIn(double zoom);   // min(1, zoom + step), snapped to 1 within the tolerance
double zoomedOut(double zoom);  // max(0, zoom - step), snapped to 0 within the tolerance
bool canZoomIn(double zoom);    // zoom below 1
bool canZoomOut(double zoom);   // zoom above 0

// The content width for a track width at a zoom: the track itself at zoom 0; otherwise
// w * (cap / w)^zoom with w = max(1, trackWidth) and cap = max(12 w, min(80 w, 13 D)).
double zoomedContentWidth(double trackWidth, double zoom, double displayDuration);

// The widths of the timeline area for its width W: the label column L = 0.22 W, the visible
// track T = max(1, W - L - 8), the content C (zoomed T) and the display duration D. The
// track starts L + 8 from the left edge of the scrolled content.
struct TimelineAreaScale {
  double labelWidth = 0;
  double trackWidth = 1;
  double contentWidth = 1;
  double displayDuration = 5;

  static TimelineAreaScale of(double areaWidth, double zoom, double displayDuration);

  static constexpr double kTrackGap = 8;
  double trackStart() const { return labelWidth + kTrackGap; }
  double totalWidth() const { return contentWidth + labelWidth + kTrackGap; }

  // C * clamp(t / D, 0, 1) from the track's start (0 when D <= 0).
  double offsetForTime(double time) const;
  double xForTime(double time) const { return trackStart() + offsetForTime(time); }
  // The time of a point `offset` from the track's start: clamp(offset, 0, C) / C * D, or 0.
  double timeForOffset(double offset) const;
};

// Where the horizontal scroll offset goes so that the playhead at content position
// `playheadX` stays a quarter of the visible width inside the visible part, clamped to
// 0...maxOffset; none when it already lies that far inside, when nothing scrolls
// (maxOffset <= 0) or when the change would be 0.5 points or less.
std::optional<double> playheadScrollTarget(double playheadX, double offset, double visibleWidth, double maxOffset);

}  // namespace vorna
