/*
 * Splits a timeline's segments into chunks, where a chunk is a surviving group or a segment
 * standing alone. Both public functions run the same builder, unitsOf, and differ in the pruning
 * rule that prepares the groups. The builder first lists the segments of positive length in
 * timeline order, then files each usable group under its first segment, and last walks the list
 * again to emit chunks in order.
 */
#include "timeline/SegmentExportUnits.hpp"

#include <unordered_map>
#include <unordered_set>

#include "timeline/SegmentGroups.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {

std::optional<TimeSpan> RecordingSegmentExportUnit::timeRange(double timelineDuration) const {
  if (segments.empty()) return std::nullopt;
  const double start = segments.front().startTime;
  const double end = segments.back().effectiveEnd(timelineDuration);
  // The front and back segments stand for the whole chunk, so `segments` must be in timeline
  // order.
  if (!lastsMinimumSpan(start, end)) return std::nullopt;
  return TimeSpan{start, end};
}

namespace {

std::vector<RecordingSegmentExportUnit> unitsOf(const TimelineProject& timeline,
                                                const std::vector<RecordingSegmentGroup>& groups) {
  std::vector<const RecordingSegment*> valid;
  // Both containers point into `timeline.segments`, which stays untouched during the call; the
  // units receive copies.
  std::unordered_map<Uuid, const RecordingSegment*> validByID;
  for (std::size_t index : timelineOrder(timeline.segments)) {
    const RecordingSegment& segment = timeline.segments[index];
    if (!(segment.effectiveEnd(timeline.duration) > segment.startTime)) continue;
    valid.push_back(&segment);
    validByID.emplace(segment.id, &segment);
  }

  std::unordered_set<Uuid> covered;
  std::unordered_map<Uuid, RecordingSegmentExportUnit> unitsByFirstSegment;
  for (const RecordingSegmentGroup& group : groups) {
    RecordingSegmentExportUnit unit{group.id, {}};
    for (const Uuid& id : group.segmentIDs) {
      const auto found = validByID.find(id);
      if (found != validByID.end()) unit.segments.push_back(*found->second);
    }
    // A group reduced to one segment is skipped before `covered` is filled. With [A, B] and B of
    // zero length, A is emitted below under its own id.
    if (unit.segments.size() < 2) continue;
    for (const RecordingSegment& member : unit.segments) covered.insert(member.id);
    const Uuid first = unit.segments.front().id;
    unitsByFirstSegment.emplace(first, std::move(unit));
  }

  std::vector<RecordingSegmentExportUnit> units;
  for (const RecordingSegment* segment : valid) {
    const auto filed = unitsByFirstSegment.find(segment->id);
    if (filed != unitsByFirstSegment.end()) {
      units.push_back(std::move(filed->second));
      // Erasing the entry keeps a repeated segment id from finding the moved-from unit; the repeat
      // is then skipped as covered.
      unitsByFirstSegment.erase(filed);
    } else if (!covered.contains(segment->id)) {
      units.push_back({segment->id, {*segment}});
    }
  }
  return units;
}

}  // namespace

std::vector<RecordingSegmentExportUnit> segmentExportUnits(const TimelineProject& timeline) {
  return unitsOf(timeline, normalizedSegmentGroups(timeline));
}

std::vector<RecordingSegmentExportUnit> segmentMoveUnits(const TimelineProject& timeline) {
  return unitsOf(timeline, remappedSegmentGroups(timeline.segmentGroups, timeline.segments));
}

}  // namespace vorna
