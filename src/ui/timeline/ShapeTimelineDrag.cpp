/*
 * Works out where a dragged shape lands and how its bar and texts appear. A drag's translation
 * becomes seconds, is added to the stored start or effective end, and passes through the snapping
 * function for its operation. The displayed span and the marked edge go through that same drop
 * calculation, so the preview and the drop agree for equal inputs. No state is kept between calls.
 */
#include "ui/timeline/ShapeTimelineDrag.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/style/ShapeKindTitle.hpp"
#include "ui/timeline/FixedPointText.hpp"

namespace vorna {

namespace {

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// The snap distance in seconds, so that it stays the same on screen at any zoom: 100 seconds shown
// on 800 points give 1 second, on 1600 points half a second.
double tolerance(double trackWidth, const ShapeLaneTimes& times) {
  if (!(times.displayDuration > 0)) return 0;
  return kShapeSnapDistance / std::max(1.0, finiteOr(trackWidth, 1)) * times.displayDuration;
}

double lengthOf(const ShapeClip& shape, const ShapeLaneTimes& times) {
  return shape.effectiveEnd(times.timelineDuration) - shape.startTime;
}

}  // namespace

// 40 points on an 800-point track showing 20 seconds are 1 second. A translation that is not
// finite counts as no movement.
double shapeDragDelta(const ShapeLaneTimes& times, double translation, double trackWidth) {
  return times.displayDuration * finiteOr(translation, 0) / std::max(1.0, finiteOr(trackWidth, 1));
}

double snappedMoveStart(const ShapeClip& shape, double time, double trackWidth, const ShapeLaneTimes& times) {
  const double length = lengthOf(shape, times);
  // A shape longer than the timeline has 0 as its one permitted start.
  const double maxStart = std::max(0.0, times.timelineDuration - length);
  const double s = std::min(maxStart, std::max(0.0, finiteOr(time, 0)));
  const double p = times.playheadTime;
  std::optional<std::pair<double, double>> best;  // (start, distance)
  if (0 <= p && p <= maxStart) best = {p, std::abs(s - p)};
  const double endOnPlayhead = p - length;
  // Both candidates are starts and must lie in the permitted range, so a snap cannot push the
  // shape off the timeline. For a length of 4, the playhead at 10 and a wanted start of 6.3, the
  // start is 3.7 away and the end 0.3, so the candidate is 6.
  if (0 <= endOnPlayhead && endOnPlayhead <= maxStart) {
    const double distance = std::abs(s + length - p);
    if (!best || distance < best->second) best = {endOnPlayhead, distance};
  }
  if (best && best->second <= tolerance(trackWidth, times)) return best->first;
  return s;
}

double snappedTrimStart(const ShapeClip& shape, double time, double trackWidth, const ShapeLaneTimes& times) {
  const double maxStart = shape.effectiveEnd(times.timelineDuration) - kShapeMinimumLength;
  const double s = std::min(maxStart, std::max(0.0, finiteOr(time, 0)));
  const double p = times.playheadTime;
  // The playhead attracts the start only inside the permitted range; closer to the end than the
  // minimum length, it is ignored even within the tolerance.
  if (0 <= p && p <= maxStart && std::abs(s - p) <= tolerance(trackWidth, times)) return p;
  return s;
}

double snappedTrimEnd(const ShapeClip& shape, double time, double trackWidth, const ShapeLaneTimes& times) {
  const double minEnd = shape.startTime + kShapeMinimumLength;
  // A time that is not finite falls back to the shortest permitted end, before the timeline's
  // length is applied as the upper limit.
  const double e = std::min(times.timelineDuration, std::max(minEnd, finiteOr(time, minEnd)));
  const double p = times.playheadTime;
  if (minEnd <= p && p <= times.timelineDuration && std::abs(e - p) <= tolerance(trackWidth, times)) return p;
  return e;
}

// The result is a start for move and trimStart but an end for trimEnd, so it must be read together
// with the operation. The translation is applied to the stored shape, not to the last displayed
// position, so earlier snaps do not add up during a drag.
double droppedShapeTime(const ShapeClip& shape, const ShapeTimelineDragPreview& preview, const ShapeLaneTimes& times) {
  const double delta = shapeDragDelta(times, preview.translationWidth, preview.trackWidth);
  switch (preview.operation) {
    case ShapeTimelineDragPreview::Operation::move:
      return snappedMoveStart(shape, shape.startTime + delta, preview.trackWidth, times);
    case ShapeTimelineDragPreview::Operation::trimStart:
      return snappedTrimStart(shape, shape.startTime + delta, preview.trackWidth, times);
    case ShapeTimelineDragPreview::Operation::trimEnd:
      return snappedTrimEnd(shape, shape.effectiveEnd(times.timelineDuration) + delta, preview.trackWidth, times);
  }
  return shape.startTime;
}

std::pair<double, double> displayedShapeSpan(const ShapeClip& shape, const ShapeTimelineDragPreview* preview,
                                             const ShapeLaneTimes& times) {
  const double end = shape.effectiveEnd(times.timelineDuration);
  if (preview == nullptr || preview->shapeID != shape.id) return {shape.startTime, end};
  const double time = droppedShapeTime(shape, *preview, times);
  switch (preview->operation) {
    case ShapeTimelineDragPreview::Operation::move:
      // Moving shifts both edges by the same amount, keeping the effective length; the two trims
      // below leave the opposite edge where it was.
      return {time, time + lengthOf(shape, times)};
    case ShapeTimelineDragPreview::Operation::trimStart:
      return {time, end};
    case ShapeTimelineDragPreview::Operation::trimEnd:
      return {shape.startTime, time};
  }
  return {shape.startTime, end};
}

double draggedEdgeTime(const ShapeClip& shape, const ShapeTimelineDragPreview& preview, const ShapeLaneTimes& times) {
  const auto [start, end] = displayedShapeSpan(shape, &preview, times);
  return preview.operation == ShapeTimelineDragPreview::Operation::trimEnd ? end : start;
}

ShapeBarPlacement shapeBarPlacement(double start, double end, double trackWidth, double displayDuration) {
  if (!(displayDuration > 0) || !std::isfinite(displayDuration)) return {};
  const double W = std::max(0.0, finiteOr(trackWidth, 0));
  const double x = W * std::clamp(finiteOr(start, 0) / displayDuration, 0.0, 1.0);
  const double xEnd = W * std::clamp(finiteOr(end, 0) / displayDuration, 0.0, 1.0);
  // The minimum applies after the edges are clamped to the track: 10 to 11 seconds of 100 on 800
  // points start at 80 and would be 8 wide, so the bar gets 18. A bar starting near the track's
  // end can therefore reach past it.
  return {x, std::max(kShapeBarMinimumWidth, xEnd - x)};
}

std::string shapeKindName(ShapeKind kind) { return shapeKindTitle(kind).toStdString(); }

std::string shapeKindSymbol(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::rectangle:
      return "rectangle";
    case ShapeKind::ellipse:
      return "circle";
    case ShapeKind::arrow:
      return "arrow.up.right";
  }
  return "rectangle";
}

std::string shapeTooltip(const ShapeClip& shape, double timelineDuration) {
  return shapeKindName(shape.kind) + " \u2022 " + fixedPointText(shape.startTime, 2) + "s\u2013" +
         fixedPointText(shape.effectiveEnd(timelineDuration), 2) + "s";
}

std::string shapeDragPillText(double time) {
  const double t = std::isfinite(time) ? std::max(0.0, time) : 0.0;
  // Whole minutes are split off first and are not limited to two digits: 65.257 gives 1 and leaves
  // 5.257, while 6000 seconds read "100:00.00".
  const auto minutes = static_cast<long long>(std::floor(t)) / 60;
  const double seconds = t - static_cast<double>(minutes) * 60;
  std::string text = std::to_string(minutes);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text + ":" + zeroPaddedFixedPointText(seconds, 5, 2);
}

}  // namespace vorna
