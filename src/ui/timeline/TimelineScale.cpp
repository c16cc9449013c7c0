/*
 * Turns times into horizontal positions and back, and works out how wide the zoomed track is and
 * when it has to scroll. TimelineAreaScale::of fixes the widths for one area width, zoom and
 * duration; offsetForTime and timeForOffset then use only those stored values, so a scale has to
 * be built again when an input changes.
 */
#include "ui/timeline/TimelineScale.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

namespace {
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }
}  // namespace

double timelineDisplayDuration(double timelineDuration, double elapsedTime) {
  const double length = std::max(finiteOrZero(timelineDuration), finiteOrZero(elapsedTime));
  return std::max(5.0, std::ceil(length / 5.0) * 5.0);
}

double zoomedIn(double zoom) {
  const double next = zoom + kTimelineZoomStep;
  return next >= 1.0 - kTimelineZoomTolerance ? 1.0 : next;
}

double zoomedOut(double zoom) {
  const double next = zoom - kTimelineZoomStep;
  return next <= kTimelineZoomTolerance ? 0.0 : next;
}

bool canZoomIn(double zoom) { return zoom < 1.0 - kTimelineZoomTolerance; }
bool canZoomOut(double zoom) { return zoom > kTimelineZoomTolerance; }

double zoomedContentWidth(double trackWidth, double zoom, double displayDuration) {
  const double w = std::max(1.0, finiteOrZero(trackWidth));
  if (!(zoom > 0)) return w;
  // For w = 700 and a duration of 60, 13 * 60 = 780 is less than 12 * 700, so cap is 8400 and zoom
  // 0.5 gives 700 * sqrt(12), about 2425.
  const double cap = std::max(12.0 * w, std::min(80.0 * w, 13.0 * finiteOrZero(displayDuration)));
  if (w >= cap) return w;
  return w * std::pow(cap / w, std::min(1.0, zoom));
}

TimelineAreaScale TimelineAreaScale::of(double areaWidth, double zoom, double displayDuration) {
  TimelineAreaScale scale;
  scale.labelWidth = 0.22 * std::max(0.0, finiteOrZero(areaWidth));
  // 1.0 stands first because std::max returns its first argument when the second is NaN, so a NaN
  // areaWidth still gives a width of 1.
  scale.trackWidth = std::max(1.0, areaWidth - scale.labelWidth - kTrackGap);
  scale.contentWidth = zoomedContentWidth(scale.trackWidth, zoom, displayDuration);
  scale.displayDuration = displayDuration;
  return scale;
}

double TimelineAreaScale::offsetForTime(double time) const {
  if (!(displayDuration > 0) || !std::isfinite(time)) return 0;
  return contentWidth * std::clamp(time / displayDuration, 0.0, 1.0);
}

double TimelineAreaScale::timeForOffset(double offset) const {
  if (!(contentWidth > 0) || !std::isfinite(offset)) return 0;
  return std::clamp(offset, 0.0, contentWidth) / contentWidth * displayDuration;
}

std::optional<double> playheadScrollTarget(double playheadX, double offset, double visibleWidth, double maxOffset) {
  if (!(maxOffset > 0) || !(visibleWidth > 0)) return std::nullopt;
  // With 400 visible at offset 0 the margin is 100: a playhead at 350 lies past 300, so the target
  // becomes 350 - 300 = 50.
  const double margin = visibleWidth / 4;
  double target = offset;
  if (playheadX < offset + margin) {
    target = playheadX - margin;
  } else if (playheadX > offset + visibleWidth - margin) {
    target = playheadX - (visibleWidth - margin);
  } else {
    return std::nullopt;
  }
  target = std::clamp(target, 0.0, maxOffset);
  if (std::abs(target - offset) <= 0.5) return std::nullopt;
  return target;
}

}  // namespace vorna
