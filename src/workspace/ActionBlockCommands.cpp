/*
 * Turns clicks, deletes, drops and live changes on the timeline's action blocks into edits of the
 * project's actions. Blocks are not stored: they are computed from a timeline and the base
 * composition, so edits change the timeline, and the selection is set again or cleared to match.
 * Delete and move hand their steps to `runTimelineEdit` as lambdas, while a live change writes
 * through `setTimeline` directly. The selection is a pair, block id and source action id, and both
 * are set or cleared together.
 */
#include <algorithm>
#include <cmath>

#include "document/SortedTimelineActions.hpp"
#include "timeline/ActionBlocks.hpp"
#include "timeline/ActionNormalizer.hpp"
#include "timeline/LaneValueEdits.hpp"
#include "timeline/TimeTolerance.hpp"
#include "workspace/EditTimes.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// The action blocks of the timeline editor (select, delete, drag) and the paused live
// change written into the timeline.

namespace vorna {

void RecordingWorkspaceModel::selectActionBlock(const TimelineActionBlock& block) {
  if (isExporting()) return;
  // A click on the block already selected clears the selection and stops there, leaving the cursor
  // and the segment selection as they are.
  if (state_.selectedActionBlockID == block.id) {
    setSelectedActionBlockID(std::nullopt);
    setSelectedActionID(std::nullopt);
    return;
  }
  setSelectedActionBlockID(block.id);
  setSelectedActionID(block.sourceActionID);
  // Selecting a block drops the segment selection, both the single id and the set, so a block and
  // a segment are not left selected together.
  setSelectedSegmentID(std::nullopt);
  setSelectedSegmentIDs({});
  // The block click moves the cursor only while paused or in playback.
  if (state_.recordingState == RecordingState::paused || state_.recordingState == RecordingState::playback)
    playback_.seek(block.startTime);
}

bool RecordingWorkspaceModel::canDeleteSelectedActionBlock() const {
  if (!isTimelineEditable() || isPlaybackPlaying()) return false;
  // A block need not have a source action; without one there is no action to erase, so it can be
  // selected but not deleted.
  const std::optional<TimelineActionBlock> block = selectedActionBlock();
  return block && block->sourceActionID;
}

void RecordingWorkspaceModel::deleteSelectedActionBlock() {
  runTimelineEdit({
      .guard = [this] { return isTimelineEditable() && !isPlaybackPlaying() && state_.selectedActionBlockID; },
      .compute =
          [this](const TimelineProject& current) {
            const CompositionState& base = state_.projectMetadata.compositionState;
            const std::vector<TimelineActionBlock> blocks = actionBlocks(current, base);
            const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const TimelineActionBlock& candidate) {
              return candidate.id == *state_.selectedActionBlockID;
            });
            // The guard asks only for a selected id, so the block is looked up again in `current`;
            // a stale id or a block without a source action gives the project back unchanged, with
            // its old `updatedAt`.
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
            setSelectedActionBlockID(std::nullopt);
            setSelectedActionID(std::nullopt);
          },
      .reconcile = Reconciliation::atCurrentTime,
  });
}

void RecordingWorkspaceModel::moveActionBlock(const TimelineActionBlock& block, double time) {
  // A time that is not finite has no place on the timeline, and no block's start could pass the
  // distance test against it below.
  if (!std::isfinite(time)) return;
  // The lambdas capture this and the parameters by reference, so they must run before this method
  // returns, and `select` must run before `cursor`, which would otherwise give 0.
  double landing = 0;  // the snapped drop time on the edited timeline, found in `select`
  runTimelineEdit({
      .compute =
          [&](const TimelineProject& current) {
            // Snapped against the timeline before the move; `select` snaps the same raw time again
            // because the edit may have changed what there is to snap to.
            return movingActionBlock(current, block.id, snappedEditTime(current, time),
                                     state_.projectMetadata.compositionState, Date::now());
          },
      .select =
          [&] {
            // Block ids change with their start, so the moved block is found again by its
            // segment, its lane and a start near the drop time snapped on the new timeline.
            landing = snappedTime(time);
            const std::vector<TimelineActionBlock> blocks =
                actionBlocks(state_.timeline, state_.projectMetadata.compositionState);
            const auto found = std::find_if(blocks.begin(), blocks.end(), [&](const TimelineActionBlock& candidate) {
              return candidate.segmentID == block.segmentID && candidate.lane == block.lane &&
                     std::abs(candidate.startTime - landing) <= kEditSnapDistance;
            });
            // Without a match the old id must not stay behind, so the selection is emptied; the
            // cursor still goes to the landing time.
            if (found == blocks.end()) {
              setSelectedActionBlockID(std::nullopt);
              setSelectedActionID(std::nullopt);
            } else {
              setSelectedActionBlockID(found->id);
              setSelectedActionID(found->sourceActionID);
            }
          },
      .reconcile = Reconciliation::atCursor,
      .cursor = [&] { return landing; },
  });
}

// Writes a change in one of three ways, tried in this order: over the whole edit range when there
// is one of at least the minimum span, onto the selected block when it lies on the same lane, else
// into the lane at `time`.
void RecordingWorkspaceModel::applyLiveChangeToTimeline(double time, const TimelineActionType& type,
                                                        TimelineActionLane lane) {
  const CompositionState& base = state_.projectMetadata.compositionState;
  const std::optional<TimelineActionBlock> selected = selectedActionBlock();
  const bool onSelectedBlock = selected && selected->lane == lane;
  // A change to the selected block is worked out at the block's start, not at the cursor, which
  // may stand anywhere within it.
  const TimelineActionBlockValue value = blockValue(type, lane, onSelectedBlock ? selected->startTime : time);

  const std::optional<TimeRange> range = editRange();
  if (range && lastsMinimumSpan(range->lower, range->upper)) {
    // Read from the actions before `setTimeline` replaces them: the overlay needs the composition
    // at the range's start as it was, and the same one with the change applied.
    const CompositionState before = SortedTimelineActions(state_.timeline.actions).compositionUpTo(range->lower, base);
    setRangeEditDestinationOverlay(RangeEditDestinationOverlay{lane, before, before.applying(type)});
    setTimeline(applyingRangeEdit(state_.timeline, lane, value, range->lower, range->upper, base, Date::now()));
    setSelectedActionBlockID(std::nullopt);
    setSelectedActionID(std::nullopt);
    return;
  }

  // Clears what an earlier range edit may have left, since this write has no range to show.
  setRangeEditDestinationOverlay(std::nullopt);
  if (onSelectedBlock) {
    setTimeline(settingActionBlockValue(state_.timeline, selected->id, value, base, Date::now()));
  } else {
    setTimeline(writingLaneValue(state_.timeline, value, lane, time, base, Date::now()));
  }
}

// Works out what the lane would hold at `time` if the change were made there, and keeps only that
// lane's part of the composition; nothing is written.
TimelineActionBlockValue RecordingWorkspaceModel::blockValue(const TimelineActionType& type, TimelineActionLane lane,
                                                             double time) const {
  // The change counts as appended after every action: among actions at `time` it applies
  // last, on top of the composition the timeline gives there.
  const SortedTimelineActions sorted(state_.timeline.actions);
  const CompositionState atTime = sorted.compositionUpTo(time, state_.projectMetadata.compositionState);
  return lane.value(sorted.compositionUpTo(time, atTime).applying(type));
}

}  // namespace vorna
