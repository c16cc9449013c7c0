/*
 * Cuts one recording segment in two and carries the cut through the groups, actions and volume
 * blocks of the timeline. splitSegment makes its checks first, then copies the timeline and
 * replaces each affected list, and its helpers read the unedited input rather than the half-edited
 * copy. One new id, drawn once, ties the second part to its group entries and volume blocks. The
 * action step needs no segment id, only the time of the cut.
 */
#include "timeline/SegmentSplit.hpp"

#include <algorithm>

#include "document/SortedTimelineActions.hpp"
#include "timeline/ActionTimeOrder.hpp"
#include "timeline/AudioVolumeEdits.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {
namespace {

// A NaN percent passes through: every comparison with it is false, so std::max and std::min both
// return their first argument.
double clampedPercent(double percent) {
  return std::min(std::max(percent, kMinimumVolumePercent), kMaximumVolumePercent);
}

std::vector<AudioVolumeBlock> splitAudioVolumeBlocks(const std::vector<AudioVolumeBlock>& blocks, const Uuid& segmentID,
                                                     const Uuid& newID, double t) {
  std::vector<AudioVolumeBlock> result;
  result.reserve(blocks.size() + 1);
  for (const AudioVolumeBlock& block : blocks) {
    if (block.segmentID != segmentID) {
      result.push_back(block);
    } else if (block.startTime < t && t < block.endTime) {
      // Only a block that is cut has its percent clamped here; kept and moved blocks go on to the
      // normalisation as they are. Cutting a block from 2 to 6 at 4 gives 2 to 4 on the old id and
      // 4 to 6 on the new one.
      const double percent = clampedPercent(block.volumePercent);
      result.push_back({block.id, block.segmentID, block.startTime, t, percent});
      result.push_back({Uuid::random(), newID, t, block.endTime, percent});
    } else if (block.startTime >= t) {
      AudioVolumeBlock moved = block;
      moved.segmentID = newID;
      result.push_back(std::move(moved));
    } else {
      // Blocks that end at or before t stay on the first part, a block ending exactly at t
      // included.
      result.push_back(block);
    }
  }
  return normalizedAudioVolumeBlocks(std::move(result));
}

}  // namespace

TimelineProject splitSegment(const TimelineProject& timeline, const Uuid& id, double t, const CompositionState& base,
                             Date now) {
  const auto found = std::find_if(timeline.segments.begin(), timeline.segments.end(),
                                  [&id](const RecordingSegment& segment) { return segment.id == id; });
  if (found == timeline.segments.end()) return timeline;
  const RecordingSegment& segment = *found;
  const double end = segment.effectiveEnd(timeline.duration);
  // Written as a negated "both last" so that a NaN time is refused too. For a segment from 10 to
  // 20, a cut at 10.03 leaves 0.03 s in front and is refused.
  if (!(lastsMinimumSpan(segment.startTime, t) && lastsMinimumSpan(t, end))) return timeline;

  const Uuid newID = Uuid::random();
  RecordingSegment first = segment;
  first.endTime = t;
  RecordingSegment second;
  second.id = newID;
  second.sourceSegmentID = segment.mediaSegmentID();
  second.startTime = t;
  second.endTime = segment.endTime;
  // With a segment starting at 10 whose media starts at 3, a cut at 14 makes the second part start
  // at 7 in the media.
  second.mediaStartTime = segment.mediaStartTime + (t - segment.startTime);

  TimelineProject result = timeline;
  // The position is carried over as an offset, because an iterator into the input's list is not
  // valid in the copy's list.
  const auto place = result.segments.begin() + (found - timeline.segments.begin());
  *place = std::move(first);
  // This has to follow the assignment through `place`, since inserting may reallocate the list and
  // invalidate that iterator.
  result.segments.insert(place + 1, std::move(second));
  result.segmentGroups = splitSegmentGroups(timeline.segmentGroups, id, newID);
  result.actions = splitSegmentActions(timeline, t, base);
  result.audioVolumeBlocks = splitAudioVolumeBlocks(timeline.audioVolumeBlocks, id, newID, t);
  result.updatedAt = now;
  return result;
}

std::vector<RecordingSegmentGroup> splitSegmentGroups(const std::vector<RecordingSegmentGroup>& groups,
                                                      const Uuid& segmentID, const Uuid& newID) {
  std::vector<RecordingSegmentGroup> result = groups;
  for (RecordingSegmentGroup& group : result) {
    const auto found = std::find(group.segmentIDs.begin(), group.segmentIDs.end(), segmentID);
    if (found != group.segmentIDs.end()) group.segmentIDs.insert(found + 1, newID);
  }
  return result;
}

std::vector<TimelineAction> splitSegmentActions(const TimelineProject& timeline, double t,
                                                const CompositionState& base) {
  std::vector<TimelineAction> actions;
  actions.reserve(timeline.actions.size() + 1);
  actions.insert(actions.end(), timeline.actions.begin(), timeline.actions.end());
  // The composition is read from the actions before the new one joins them. Appending it last is
  // what puts it behind the actions at the same time, as the sort falls back on input order.
  actions.push_back({Uuid::random(), t,
                     TimelineActionType::layout(SortedTimelineActions(timeline.actions).compositionUpTo(t, base))});
  return sortedByTimeThenInputOrder(std::move(actions));
}

}  // namespace vorna
