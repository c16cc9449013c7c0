/*
 * Works out what the chunk selection and the playhead refer to, as pure functions over a timeline.
 * Where order matters they go through `timelineOrder`, not the stored list order, and an
 * unanswerable question gives none or an empty list. Comparisons of the playhead with segment
 * edges allow for `kTimeTolerance`, so a cursor a hair off an edge still finds its segment.
 */
#include "workspace/SegmentSelectionQueries.hpp"

#include <algorithm>

#include "timeline/SegmentGroups.hpp"
#include "timeline/TimeTolerance.hpp"
#include "workspace/SegmentOrder.hpp"

namespace vorna {

std::vector<RecordingSegment> selectedSegments(const TimelineProject& timeline, const std::set<Uuid>& ids) {
  std::vector<RecordingSegment> selected;
  if (ids.empty()) return selected;
  for (std::size_t index : timelineOrder(timeline.segments)) {
    if (ids.contains(timeline.segments[index].id)) selected.push_back(timeline.segments[index]);
  }
  return selected;
}

std::optional<TimeSpan> selectedSegmentsRange(const TimelineProject& timeline, const std::set<Uuid>& ids) {
  const std::vector<RecordingSegment> selected = selectedSegments(timeline, ids);
  if (selected.empty() || !areSegmentsAdjacent(timeline, ids)) return std::nullopt;
  const double start = selected.front().startTime;
  // Gaps inside the run belong to the range: chunks lasting 2 to 5 and 7 to 9 give 2 to 9.
  const double end = selected.back().effectiveEnd(timeline.duration);
  if (!lastsMinimumSpan(start, end)) return std::nullopt;
  return TimeSpan{start, end};
}

std::optional<SegmentSplitPoint> segmentSplitPoint(const TimelineProject& timeline, const std::set<Uuid>& ids,
                                                   const std::optional<Uuid>& primary, double cursor) {
  // A split needs one selected chunk that is also the primary; with several selected there is no
  // split point.
  if (ids.size() != 1 || !primary || *ids.begin() != *primary) return std::nullopt;
  const auto segment = std::find_if(timeline.segments.begin(), timeline.segments.end(),
                                    [&](const RecordingSegment& s) { return s.id == *primary; });
  if (segment == timeline.segments.end()) return std::nullopt;
  const double start = segment->startTime;
  const double end = segment->effectiveEnd(timeline.duration);
  // Both halves must last the minimum span, so a cursor too close to either edge gives none.
  if (start < cursor && cursor < end && lastsMinimumSpan(start, cursor) && lastsMinimumSpan(cursor, end))
    return SegmentSplitPoint{*segment, cursor};
  return std::nullopt;
}

std::vector<double> segmentStartTimes(const TimelineProject& timeline) {
  // Zero is listed even if no segment starts there. For a duration of 10, starts of 4, 4 and 12
  // give 0 and 4: the repeat is merged and the start past the end is dropped.
  std::vector<double> starts{0};
  for (const RecordingSegment& segment : timeline.segments) {
    if (segment.startTime >= 0 && segment.startTime <= timeline.duration) starts.push_back(segment.startTime);
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

std::optional<RecordingSegment> segmentAtPlayhead(const TimelineProject& timeline, double cursor) {
  if (timeline.segments.empty()) return std::nullopt;
  const std::vector<std::size_t> order = timelineOrder(timeline.segments);
  const auto at = [&](std::size_t position) -> const RecordingSegment& { return timeline.segments[order[position]]; };
  const double duration = timeline.duration;
  // Brings the cursor into the timeline; a NaN cursor fails the comparison and counts as 0.
  const double t = std::min(cursor > 0 ? cursor : 0.0, duration);

  // A cursor ahead of the first segment also selects it.
  if (t <= at(0).startTime + kTimeTolerance) return at(0);
  // At the timeline's end the last segment in order is taken, even if it stops earlier.
  if (t >= duration - kTimeTolerance) return at(order.size() - 1);
  for (std::size_t position = 0; position < order.size(); ++position) {
    const RecordingSegment& segment = at(position);
    // The start is exclusive and the end inclusive: at a cut at 5, the segment ending there is
    // returned, not the one that begins there.
    if (segment.startTime + kTimeTolerance < t && t <= segment.effectiveEnd(duration) + kTimeTolerance) return segment;
  }
  // In a gap or after the last segment: the segment before. The first one starts before t.
  for (std::size_t position = order.size(); position-- > 0;) {
    // With segments 0 to 3 and 6 to 9 and t at 4, the walk back passes 6 and stops at the first
    // segment.
    if (at(position).startTime < t) return at(position);
  }
  return std::nullopt;
}

std::set<Uuid> segmentIDsToDrag(const TimelineProject& timeline, const std::set<Uuid>& selection,
                                const Uuid& segmentID) {
  // The whole selection moves only if it holds the dragged segment and forms one run; otherwise
  // just that segment's group moves, or the segment alone.
  if (selection.contains(segmentID) && areSegmentsAdjacent(timeline, selection)) return selection;
  return groupSegmentIDs(timeline, segmentID);
}

bool isSelectionAGroup(const TimelineProject& timeline, const std::set<Uuid>& selection) {
  if (selection.empty()) return false;
  return std::any_of(timeline.segmentGroups.begin(), timeline.segmentGroups.end(),
                     [&](const RecordingSegmentGroup& group) {
                       // Compared as sets, so the stored order of the group's ids does not matter.
                       return std::set<Uuid>(group.segmentIDs.begin(), group.segmentIDs.end()) == selection;
                     });
}

}  // namespace vorna
