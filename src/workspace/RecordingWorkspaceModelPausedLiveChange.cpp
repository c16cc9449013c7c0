#include "timeline/ActionNormalizer.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// The paused branch of live direction: a control change made away from the timeline's end
// (or with an In/Out range set) edits the recorded timeline as one undoable step.

namespace vorna {

// Reached once the guards of `recordTimelineAction` hold: paused or in playback, editable,
// not playing, and the cursor away from the end or an In/Out range set. One edit
// transaction: the undo snapshot, the change written at the cursor, onto the selected block
// or over the In/Out range (`applyLiveChangeToTimeline`), the actions normalised and the
// timeline stamped, then the live composition taken from the timeline at the cursor and the
// save.
void RecordingWorkspaceModel::recordPausedLiveChange(const TimelineActionType& type, const TimelineActionLane& lane) {
  editing_.runTimelineEdit({
      .guard = [] { return true; },  // recordTimelineAction checked them
      .compute =
          [&](const TimelineProject&) {
            laneEditing_.applyLiveChangeToTimeline(playback_.playbackTime(), type, lane);
            TimelineProject next = state_.timeline;
            next.actions = normalizedActions(next.actions, state_.projectMetadata.compositionState);
            next.updatedAt = Date::now();
            return next;
          },
      .select = [this] { applyTimelineComposition(currentTime()); },
  });
}

}  // namespace vorna
