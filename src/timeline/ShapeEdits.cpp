/*
 * Each edit looks its clip up with findShape, hands the input back when there is none, and
 * otherwise works on a copy that it stamps with `now`. Edits that exchange one clip for one go
 * through replacingShape, at the index the lookup gives; splitting and removing change the list's
 * length and so write the copy themselves. Except for the kind change and the removal, edits also
 * compare times through the shared tolerance helpers before they build anything.
 */
#include "timeline/ShapeEdits.hpp"

#include <algorithm>

#include "timeline/ShapeGeometryEdits.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {
namespace {

std::vector<ShapeClip>::const_iterator findShape(const TimelineProject& timeline, const Uuid& id) {
  return std::find_if(timeline.shapeClips.begin(), timeline.shapeClips.end(),
                      [&id](const ShapeClip& shape) { return shape.id == id; });
}

// The edited copy of `timeline` with the shape at `index` replaced by `shape`.
TimelineProject replacingShape(const TimelineProject& timeline, std::size_t index, const ShapeClip& shape, Date now) {
  TimelineProject result = timeline;
  result.shapeClips[index] = shape;
  result.updatedAt = now;
  return result;
}

}  // namespace

TimelineProject settingShapeKind(const TimelineProject& timeline, const Uuid& id, ShapeKind kind, Date now) {
  const auto found = findShape(timeline, id);
  if (found == timeline.shapeClips.end()) return timeline;
  ShapeClip shape = *found;
  shape.kind = kind;
  // The other kinds keep the style they find, so a shape turned into an arrow and back stays
  // solid.
  if (kind == ShapeKind::arrow) shape.style = ShapeStyle::solid;
  shape.geometry = converted(shape.geometry, kind);
  return replacingShape(timeline, static_cast<std::size_t>(found - timeline.shapeClips.begin()), shape, now);
}

TimelineProject splittingShape(const TimelineProject& timeline, const Uuid& id, double time, Date now) {
  const auto found = findShape(timeline, id);
  if (found == timeline.shapeClips.end()) return timeline;
  const double start = found->startTime;
  const double end = found->effectiveEnd(timeline.duration);
  // Also refuses a time outside the shape, where one of the two spans is reversed, and a NaN time.
  if (!(lastsMinimumSpan(start, time) && lastsMinimumSpan(time, end))) return timeline;

  ShapeClip first = *found;
  first.endTime = time;
  // The first part now stops at the cut, so it must not stay linked to the timeline's end.
  first.endBehavior = ShapeEndBehavior::fixed;
  ShapeClip second = *found;
  second.id = Uuid::random();
  second.startTime = time;
  second.endTime = end;

  TimelineProject result = timeline;
  const auto index = found - timeline.shapeClips.begin();
  result.shapeClips[static_cast<std::size_t>(index)] = first;
  result.shapeClips.insert(result.shapeClips.begin() + index + 1, second);
  result.updatedAt = now;
  return result;
}

TimelineProject removingShape(const TimelineProject& timeline, const Uuid& id, Date now) {
  if (findShape(timeline, id) == timeline.shapeClips.end()) return timeline;
  TimelineProject result = timeline;
  // The lookup above only decides whether anything changes, so that a missing id leaves
  // `updatedAt` alone; the erase then takes duplicates of the id as well.
  std::erase_if(result.shapeClips, [&id](const ShapeClip& shape) { return shape.id == id; });
  result.updatedAt = now;
  return result;
}

TimelineProject movingShape(const TimelineProject& timeline, const Uuid& id, double start, Date now) {
  const auto found = findShape(timeline, id);
  if (found == timeline.shapeClips.end()) return timeline;
  const double length = std::max(0.0, found->effectiveEnd(timeline.duration) - found->startTime);
  // The latest start is the one that ends the shape at the duration. With a duration of 10, a
  // shape from 6 to 9 moved to 9 is held at 7 and ends at 10, which links it. A shape longer than
  // the timeline gets 0 as its only start.
  const double newStart = std::min(std::max(start, 0.0), std::max(0.0, timeline.duration - length));
  // Compared after the clamp, so pushing a shape further against the edge it already touches is no
  // edit.
  if (sameTime(newStart, found->startTime)) return timeline;

  ShapeClip shape = *found;
  shape.startTime = newStart;
  shape.endTime = newStart + length;
  shape.endBehavior =
      sameTime(shape.endTime, timeline.duration) ? ShapeEndBehavior::linkedToTimelineEnd : ShapeEndBehavior::fixed;
  return replacingShape(timeline, static_cast<std::size_t>(found - timeline.shapeClips.begin()), shape, now);
}

TimelineProject trimmingShapeStart(const TimelineProject& timeline, const Uuid& id, double start, Date now) {
  const auto found = findShape(timeline, id);
  if (found == timeline.shapeClips.end()) return timeline;
  // For a shape ending at 5, a requested start of 4.99 is held at 4.95.
  const double newStart = std::min(std::max(start, 0.0), found->effectiveEnd(timeline.duration) - kMinimumSpan);
  if (sameTime(newStart, found->startTime)) return timeline;

  ShapeClip shape = *found;
  shape.startTime = newStart;
  return replacingShape(timeline, static_cast<std::size_t>(found - timeline.shapeClips.begin()), shape, now);
}

}  // namespace vorna
