/*
 * Answers questions about sets of segment ids by walking the timeline in `timelineOrder` and
 * testing each segment against the set, so the order comes from the timeline and not from the set.
 */
#include "workspace/SegmentOrder.hpp"

#include <algorithm>

#include "timeline/SegmentGroups.hpp"

namespace vorna {

std::vector<Uuid> inTimelineOrder(const TimelineProject& timeline, const std::set<Uuid>& ids) {
  std::vector<Uuid> ordered;
  if (ids.empty()) return ordered;
  std::set<Uuid> seen;  // a damaged timeline may give two segments one id: it counts once
  for (std::size_t index : timelineOrder(timeline.segments)) {
    const Uuid& id = timeline.segments[index].id;
    if (ids.contains(id) && seen.insert(id).second) ordered.push_back(id);
  }
  return ordered;
}

std::optional<Uuid> firstInTimelineOrder(const TimelineProject& timeline, const std::set<Uuid>& ids) {
  const std::vector<Uuid> ordered = inTimelineOrder(timeline, ids);
  if (ordered.empty()) return std::nullopt;
  return ordered.front();
}

bool areSegmentsAdjacent(const TimelineProject& timeline, const std::set<Uuid>& ids) {
  if (ids.empty()) return true;
  std::vector<std::size_t> positions;
  const std::vector<std::size_t> order = timelineOrder(timeline.segments);
  for (std::size_t position = 0; position < order.size(); ++position) {
    if (ids.contains(timeline.segments[order[position]].id)) positions.push_back(position);
  }
  // With ids unique in the timeline, an id that names no segment leaves fewer positions than ids,
  // and the answer is false.
  if (positions.size() != ids.size()) return false;
  for (std::size_t i = 1; i < positions.size(); ++i) {
    // Positions were collected in ascending order, so a run must count up by one: 2, 3, 4 passes,
    // while 2, 4 fails at the second because 4 is not 3.
    if (positions[i] != positions[0] + i) return false;
  }
  return true;
}

std::set<Uuid> groupSegmentIDs(const TimelineProject& timeline, const Uuid& segmentID) {
  for (const RecordingSegmentGroup& group : timeline.segmentGroups) {
    if (std::find(group.segmentIDs.begin(), group.segmentIDs.end(), segmentID) != group.segmentIDs.end())
      return {group.segmentIDs.begin(), group.segmentIDs.end()};
  }
  return {segmentID};
}

}  // namespace vorna
