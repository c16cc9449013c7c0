// The block builder. The composition at each boundary candidate of a segment comes from one
// running fold over the once-sorted actions (SortedTimelineActions::compositionsUpTo), so a
// segment costs a binary search plus the actions inside it, instead of evaluating the whole
// list again at every candidate.

#include "timeline/ActionBlocks.hpp"

#include <algorithm>

#include "document/SortedTimelineActions.hpp"
#include "timeline/TimeText.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {
namespace {

// The first action (array order) of `lane` stamped within the time tolerance of `t`.
std::optional<Uuid> sourceActionAt(const SortedTimelineActions& sorted, TimelineActionLane lane, double t) {
  // A window a little wider than the tolerance, filtered with the exact test, so that
  // rounding in `t - tolerance` can neither add nor lose an action.
  const double margin = 2 * kTimeTolerance;
  auto it = sorted.firstAtOrAfter(t - margin);
  const auto last = sorted.firstAfter(t + margin);
  const SortedTimelineAction* found = nullptr;
  for (; it != last; ++it) {
    if (!sameTime(it->action.timestamp, t) || TimelineActionLane::of(it->action.type) != lane) continue;
    if (found == nullptr || it->index < found->index) found = &*it;
  }
  if (found == nullptr) return std::nullopt;
  return found->action.id;
}

// The boundary candidates of a span: its start, then every action timestamp more than the
// tolerance inside it, ascending, each dropped that lies within the tolerance of the last
// one kept.
std::vector<double> boundaryCandidates(const SortedTimelineActions& sorted, double start, double end) {
  std::vector<double> candidates{start};
  auto it = sorted.firstAfter(start + kTimeTolerance);
  for (; it != sorted.end() && it->action.timestamp < end - kTimeTolerance; ++it) {
    const double t = it->action.timestamp;
    if (!sameTime(t, candidates.back())) candidates.push_back(t);
  }
  return candidates;
}

void appendLaneBlocks(std::vector<TimelineActionBlock>& blocks, const SortedTimelineActions& sorted,
                      const RecordingSegment& segment, double end, TimelineActionLane lane,
                      const std::vector<double>& candidates, const std::vector<CompositionState>& compositions) {
  struct Open {
    double start;
    TimelineActionBlockValue value;
  };
  std::vector<Open> opened;
  opened.push_back({candidates.front(), lane.value(compositions.front())});
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    TimelineActionBlockValue value = lane.value(compositions[i]);
    if (value == opened.back().value) continue;
    opened.push_back({candidates[i], std::move(value)});
  }
  for (std::size_t i = 0; i < opened.size(); ++i) {
    const double start = opened[i].start;
    const double blockEnd = i + 1 < opened.size() ? opened[i + 1].start : end;
    if (!lastsMinimumSpan(start, blockEnd)) continue;
    std::optional<Uuid> source = sourceActionAt(sorted, lane, start);
    blocks.push_back({actionBlockID(segment.id, lane, start, source), lane, start, blockEnd, std::move(opened[i].value),
                      source, segment.id, !source.has_value()});
  }
}

}  // namespace

std::optional<RecordingSegment> segmentContaining(const TimelineProject& timeline, double t) {
  for (const RecordingSegment& segment : timeline.segments)
    if (segment.startTime <= t && segment.effectiveEnd(timeline.duration) >= t) return segment;
  return std::nullopt;
}

SegmentBlockSpan segmentBlockSpan(const RecordingSegment& segment, double timelineDuration) {
  return {std::max(0.0, segment.startTime), std::min(segment.effectiveEnd(timelineDuration), timelineDuration)};
}

std::string actionBlockID(const Uuid& segmentID, TimelineActionLane lane, double startTime,
                          const std::optional<Uuid>& sourceActionID) {
  std::string id = segmentID.toString();
  id += '-';
  id += lane.id();
  id += '-';
  id += millisecondText(startTime);
  id += '-';
  id += sourceActionID ? sourceActionID->toString() : std::string("synthetic");
  return id;
}

std::vector<TimelineActionBlock> actionBlocks(const TimelineProject& timeline, const CompositionState& base) {
  std::vector<TimelineActionBlock> blocks;
  const SortedTimelineActions sorted(timeline.actions);
  for (const RecordingSegment& segment : timeline.segments) {
    const auto [start, end] = segmentBlockSpan(segment, timeline.duration);
    if (!lastsMinimumSpan(start, end)) continue;

    const std::vector<double> candidates = boundaryCandidates(sorted, start, end);
    const std::vector<CompositionState> compositions = sorted.compositionsUpTo(candidates, base);
    for (const TimelineActionLane lane : TimelineActionLane::allCases())
      appendLaneBlocks(blocks, sorted, segment, end, lane, candidates, compositions);
  }
  return blocks;
}

}  // namespace vorna
