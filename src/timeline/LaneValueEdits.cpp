/*
 * Changes lane values by editing a copy of the timeline's action list and normalising it. The
 * point write is the basis: giving a block a value writes at its start, and a range edit writes at
 * both ends, while moving a block re-times its source action instead. Blocks are derived from the
 * actions on each call, so a block id is looked up in a freshly built list.
 */
#include "timeline/LaneValueEdits.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "document/SortedTimelineActions.hpp"
#include "timeline/ActionBlocks.hpp"
#include "timeline/ActionNormalizer.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {
namespace {

// Returns a copy, not a pointer, because settingActionBlockValue passes a temporary list that is
// gone once the call ends.
std::optional<TimelineActionBlock> findBlock(const std::vector<TimelineActionBlock>& blocks, std::string_view id) {
  const auto found =
      std::find_if(blocks.begin(), blocks.end(), [id](const TimelineActionBlock& block) { return block.id == id; });
  if (found == blocks.end()) return std::nullopt;
  return *found;
}

// `timeline` with its actions normalised and `updatedAt` stamped.
TimelineProject normalized(TimelineProject timeline, const CompositionState& base, Date now) {
  timeline.actions = normalizedActions(timeline.actions, base);
  timeline.updatedAt = now;
  return timeline;
}

}  // namespace

TimelineProject writingLaneValue(const TimelineProject& timeline, const TimelineActionBlockValue& value,
                                 TimelineActionLane lane, double t, const CompositionState& base, Date now) {
  const std::optional<RecordingSegment> segment = segmentContaining(timeline, t);
  if (!segment) return timeline;
  // From here on the held time stands in for t: the composition, the search for an existing action
  // and a new action all use it, so they agree on one instant.
  const double writeTime = std::min(std::max(t, segment->startTime), segment->effectiveEnd(timeline.duration));
  const TimelineActionType type =
      value.actionType(lane, SortedTimelineActions(timeline.actions).compositionUpTo(writeTime, base));

  TimelineProject result = timeline;
  // The lane is compared as well as the time, since actions of other lanes may stand at the same
  // instant and must not be overwritten.
  const auto existing = std::find_if(result.actions.begin(), result.actions.end(), [&](const TimelineAction& action) {
    return sameTime(action.timestamp, writeTime) && TimelineActionLane::of(action.type) == lane;
  });
  if (existing != result.actions.end())
    existing->type = type;
  else
    result.actions.push_back({Uuid::random(), writeTime, type});
  return normalized(std::move(result), base, now);
}

TimelineProject settingActionBlockValue(const TimelineProject& timeline, std::string_view blockID,
                                        const TimelineActionBlockValue& value, const CompositionState& base, Date now) {
  // The block supplies only the lane and the time. Going through the point write means an action
  // of that lane already at the block's start is retyped, not doubled.
  const std::optional<TimelineActionBlock> block = findBlock(actionBlocks(timeline, base), blockID);
  if (!block) return timeline;
  return writingLaneValue(timeline, value, block->lane, block->startTime, base, now);
}

TimelineProject applyingRangeEdit(const TimelineProject& timeline, TimelineActionLane lane,
                                  const TimelineActionBlockValue& value, double start, double end,
                                  const CompositionState& base, Date now) {
  const double s = std::min(std::max(start, 0.0), timeline.duration);
  const double e = std::min(std::max(end, 0.0), timeline.duration);
  if (!lastsMinimumSpan(s, e)) return timeline;

  // Read before either write, or it could pick up the new value. If the lane holds A and B is set
  // over 2-5, A is read at 5, B is written at 2 and A at 5; read after the first write, the value
  // at 5 would be B and the edit would run on past its end.
  const TimelineActionBlockValue restored =
      lane.value(SortedTimelineActions(timeline.actions).compositionUpTo(e, base));
  const TimelineProject withStart = writingLaneValue(timeline, value, lane, s, base, now);
  const TimelineProject withEnd = writingLaneValue(withStart, restored, lane, e, base, now);
  return normalized(withEnd, base, now);
}

TimelineProject movingActionBlock(const TimelineProject& timeline, std::string_view blockID, double t,
                                  const CompositionState& base, Date now) {
  const std::vector<TimelineActionBlock> blocks = actionBlocks(timeline, base);
  const std::optional<TimelineActionBlock> block = findBlock(blocks, blockID);
  if (!block) return timeline;

  // Only blocks of the same lane and segment limit the move; sorting them by start makes the
  // previous element the neighbour that must keep its minimum span.
  std::vector<TimelineActionBlock> siblings;
  std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(siblings), [&](const TimelineActionBlock& other) {
    return other.segmentID == block->segmentID && other.lane == block->lane;
  });
  std::stable_sort(siblings.begin(), siblings.end(), [](const TimelineActionBlock& a, const TimelineActionBlock& b) {
    return a.startTime < b.startTime;
  });
  const auto position = std::find_if(siblings.begin(), siblings.end(),
                                     [&](const TimelineActionBlock& other) { return other.id == block->id; });
  if (position == siblings.end()) return timeline;

  const auto segment = std::find_if(timeline.segments.begin(), timeline.segments.end(),
                                    [&](const RecordingSegment& s) { return s.id == block->segmentID; });
  // An open segment, or a block whose segment is not found, is bounded by the timeline's duration.
  const double segmentEnd =
      segment != timeline.segments.end() && segment->endTime ? *segment->endTime : timeline.duration;

  const double lower = position == siblings.begin() ? block->startTime : std::prev(position)->startTime + kMinimumSpan;
  // The upper bound is raised to the lower one when the block leaves no room, so the clamp below
  // has an ordered range and yields the lower bound.
  const double upper = std::max(lower, std::min(block->endTime, segmentEnd) - kMinimumSpan);
  const double newStart = std::min(std::max(t, lower), upper);
  // Dragging the first block of a lane to the left ends here, because its lower bound is its own
  // start.
  if (sameTime(newStart, block->startTime)) return timeline;

  TimelineProject result = timeline;
  // An absent source id and an id that matches no action both give end(), so both cases share the
  // branch that adds an action.
  const auto source =
      block->sourceActionID
          ? std::find_if(result.actions.begin(), result.actions.end(),
                         [&](const TimelineAction& action) { return action.id == *block->sourceActionID; })
          : result.actions.end();
  if (source != result.actions.end()) {
    source->timestamp = newStart;
  } else {
    const TimelineActionType type =
        block->value.actionType(block->lane, SortedTimelineActions(timeline.actions).compositionUpTo(newStart, base));
    result.actions.push_back({Uuid::random(), newStart, type});
  }
  return normalized(std::move(result), base, now);
}

}  // namespace vorna
