#include <algorithm>
#include <cmath>

#include "document/SortedTimelineActions.hpp"
#include "timeline/ActionBlocks.hpp"
#include "timeline/ActionNormalizer.hpp"
#include "timeline/LaneValueEdits.hpp"
#include "timeline/TimeTolerance.hpp"
#include "workspace/EditTimes.hpp"
#include "workspace/WorkspaceLaneEditing.hpp"

// The action blocks of the timeline editor (select, delete, drag) and the paused live
// change written into the timeline.

namespace vorna {

void WorkspaceLaneEditing::selectActionBlock(const TimelineActionBlock& block) {
  if (workspace_.isExporting()) return;
  if (editing_.selectedActionBlockID() == block.id) {
    editing_.setSelectedActionBlockID(std::nullopt);
    editing_.setSelectedActionID(std::nullopt);
    return;
  }
  editing_.setSelectedActionBlockID(block.id);
  editing_.setSelectedActionID(block.sourceActionID);
  editing_.setSelectedSegmentID(std::nullopt);
  editing_.setSelectedSegmentIDs({});
  // The block click moves the cursor only while paused or in playback.
  if (workspace_.recordingState() == RecordingState::paused || workspace_.recordingState() == RecordingState::playback)
    workspace_.seek(block.startTime);
}

bool WorkspaceLaneEditing::canDeleteSelectedActionBlock() const {
  if (!isEditable()) return false;
  const std::optional<TimelineActionBlock> block = editing_.selectedActionBlock();
  return block && block->sourceActionID;
}

void WorkspaceLaneEditing::deleteSelectedActionBlock() {
  editing_.runTimelineEdit({
      .guard = [this] { return isEditable() && editing_.selectedActionBlockID(); },
      .compute =
          [this](const TimelineProject& current) {
            const CompositionState& base = baseComposition();
            const std::vector<TimelineActionBlock> blocks = actionBlocks(current, base);
            const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const TimelineActionBlock& candidate) {
              return candidate.id == *editing_.selectedActionBlockID();
            });
            if (block == blocks.end() || !block->sourceActionID) return current;
            TimelineProject next = current;
            std::erase_if(next.actions,
                          [&](const TimelineAction& action) { return action.id == *block->sourceActionID; });
            next.actions = normalizedActions(next.actions, base);
            next.updatedAt = Date::now();
            return next;
          },
      .select =
          [this] {
            editing_.setSelectedActionBlockID(std::nullopt);
            editing_.setSelectedActionID(std::nullopt);
          },
      .reconcile = Reconciliation::atCurrentTime,
  });
}

void WorkspaceLaneEditing::moveActionBlock(const TimelineActionBlock& block, double time) {
  if (!std::isfinite(time)) return;
  double landing = 0;  // the snapped drop time on the edited timeline, found in `select`
  editing_.runTimelineEdit({
      .compute =
          [&](const TimelineProject& current) {
            return movingActionBlock(current, block.id, snappedEditTime(current, time), baseComposition(), Date::now());
          },
      .select =
          [&] {
            // Block ids change with their start, so the moved block is found again by its
            // segment, its lane and a start near the drop time snapped on the new timeline.
            landing = editing_.snappedTime(time);
            const std::vector<TimelineActionBlock> blocks = actionBlocks(timeline(), baseComposition());
            const auto found = std::find_if(blocks.begin(), blocks.end(), [&](const TimelineActionBlock& candidate) {
              return candidate.segmentID == block.segmentID && candidate.lane == block.lane &&
                     std::abs(candidate.startTime - landing) <= kEditSnapDistance;
            });
            if (found == blocks.end()) {
              editing_.setSelectedActionBlockID(std::nullopt);
              editing_.setSelectedActionID(std::nullopt);
            } else {
              editing_.setSelectedActionBlockID(found->id);
              editing_.setSelectedActionID(found->sourceActionID);
            }
          },
      .reconcile = Reconciliation::atCursor,
      .cursor = [&] { return landing; },
  });
}

void WorkspaceLaneEditing::applyLiveChangeToTimeline(double time, const TimelineActionType& type,
                                                     TimelineActionLane lane) {
  const CompositionState& base = baseComposition();
  const std::optional<TimelineActionBlock> selected = editing_.selectedActionBlock();
  const bool onSelectedBlock = selected && selected->lane == lane;
  const TimelineActionBlockValue value = blockValue(type, lane, onSelectedBlock ? selected->startTime : time);

  const std::optional<TimeRange> range = editing_.editRange();
  if (range && lastsMinimumSpan(range->lower, range->upper)) {
    const CompositionState before = SortedTimelineActions(timeline().actions).compositionUpTo(range->lower, base);
    editing_.setRangeEditDestinationOverlay(RangeEditDestinationOverlay{lane, before, before.applying(type)});
    workspace_.setTimeline(applyingRangeEdit(timeline(), lane, value, range->lower, range->upper, base, Date::now()));
    editing_.setSelectedActionBlockID(std::nullopt);
    editing_.setSelectedActionID(std::nullopt);
    return;
  }

  editing_.setRangeEditDestinationOverlay(std::nullopt);
  if (onSelectedBlock) {
    workspace_.setTimeline(settingActionBlockValue(timeline(), selected->id, value, base, Date::now()));
  } else {
    workspace_.setTimeline(writingLaneValue(timeline(), value, lane, time, base, Date::now()));
  }
}

TimelineActionBlockValue WorkspaceLaneEditing::blockValue(const TimelineActionType& type, TimelineActionLane lane,
                                                          double time) const {
  // The change counts as appended after every action: among actions at `time` it applies
  // last, on top of the composition the timeline gives there.
  const SortedTimelineActions sorted(timeline().actions);
  const CompositionState atTime = sorted.compositionUpTo(time, baseComposition());
  return lane.value(sorted.compositionUpTo(time, atTime).applying(type));
}

}  // namespace vorna
