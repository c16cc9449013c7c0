/*
 * Turns a content width and a display duration into the ticks and second labels of a ruler, and a
 * time into a frame number. Both mark builders first choose a step from the whole width, then walk
 * its multiples through the visible span, so scrolling changes which marks are made but not their
 * spacing. Positions are in points, and the walk starts from the span's left edge converted to
 * frames or seconds.
 */
#include "ui/timeline/FrameRulerMarks.hpp"

#include <algorithm>
#include <cmath>

#include "timeline/TimeTolerance.hpp"

namespace vorna {

namespace {

// Positions are C * clamp(t / D, 0, 1); D > 0 here (the display duration is at least 5 s).
double positionOf(double time, double width, double displayDuration) {
  return displayDuration > 0 ? width * std::clamp(time / displayDuration, 0.0, 1.0) : 0.0;
}

// The first multiple of `step` from `first` whose time is not before `fromTime`.
long long firstMultipleFrom(double fromUnits, long long step) {
  // Negative starts, such as the default span's -1e300, and NaN end here, before the cast to an
  // integer. Otherwise the result is rounded down, 100 with step 75 giving 75, and the callers
  // skip a mark that lies too far left.
  if (!(fromUnits > 0)) return 0;
  const double index = std::floor(fromUnits / static_cast<double>(step));
  return static_cast<long long>(index) * step;
}

}  // namespace

long long rulerFramesPerSecond(long long framesPerSecond) { return std::max(1LL, framesPerSecond); }

std::vector<FrameRulerMark> frameRulerMarks(double width, double displayDuration, long long fps, RulerSpan visible) {
  fps = rulerFramesPerSecond(fps);
  std::vector<FrameRulerMark> marks;
  if (!std::isfinite(displayDuration) || !(width > 0) || !std::isfinite(width)) return marks;
  const auto total = static_cast<long long>(framesCovering(displayDuration, static_cast<double>(fps)));
  if (total < 1) return marks;
  const long long maxTicks = std::max(1LL, static_cast<long long>(width / 12));
  const long long groups = (total + 14) / 15;
  // Both divisions round up, so the step is a multiple of 15 wide enough for the tick limit: 3600
  // frames on 600 points give 240 groups and 50 ticks at most, hence 5 groups or 75 frames.
  const long long step = 15 * std::max(1LL, (groups + maxTicks - 1) / maxTicks);

  const double from = visible.from - 22;
  const double to = visible.to + 22;
  // Frames per point along the content; the visible span in frames, rounded outwards.
  const double framesPerPoint = displayDuration * static_cast<double>(fps) / width;
  long long frame = firstMultipleFrom(from * framesPerPoint, step);
  for (; frame <= total; frame += step) {
    const double timestamp = static_cast<double>(frame) / static_cast<double>(fps);
    const double x = positionOf(timestamp, width, displayDuration);
    if (x < from) continue;
    if (x > to) break;
    marks.push_back({frame, timestamp, frame % fps == 0});
  }
  return marks;
}

std::vector<long long> rulerSecondLabels(double width, double displayDuration, RulerSpan visible) {
  std::vector<long long> seconds;
  if (!std::isfinite(displayDuration) || !std::isfinite(width) || displayDuration < 0) return seconds;
  const auto n = static_cast<long long>(displayDuration);
  const long long maxLabels = std::max(1LL, static_cast<long long>(std::max(0.0, width) / 72));
  // 120 seconds on 720 points allow 10 labels, so the step is 12 seconds, which is 72 points.
  const long long step = std::max(1LL, (n + maxLabels - 1) / maxLabels);
  const double from = visible.from - 72;
  const double secondsPerPoint = width > 0 ? displayDuration / width : 0;
  long long second = firstMultipleFrom(from * secondsPerPoint, step);
  for (; second <= n; second += step) {
    const double x = positionOf(static_cast<double>(second), width, displayDuration);
    if (x < from) continue;
    if (x > visible.to) break;
    seconds.push_back(second);
  }
  return seconds;
}

long long frameIndexAt(double time, double displayDuration, long long fps) {
  fps = rulerFramesPerSecond(fps);
  if (!std::isfinite(time)) time = 0;
  const double clamped = std::min(displayDuration, std::max(0.0, time));
  return static_cast<long long>(frameShowingAt(clamped, static_cast<double>(fps)));
}

std::string frameLabelAt(double time, double displayDuration, long long fps) {
  fps = rulerFramesPerSecond(fps);
  // The rate is raised to at least 1 before it divides: frame 75 at 30 frames per second reads
  // "15f".
  return std::to_string(frameIndexAt(time, displayDuration, fps) % fps) + "f";
}

}  // namespace vorna
