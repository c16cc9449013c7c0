#include "workspace/RecordingWorkspaceModel.hpp"

// The paused branch of live direction: a control change made away from the timeline's end
// (or with an In/Out range set) edits the recorded timeline as one undoable step.

namespace vorna {

// Reached once the guards of `recordTimelineAction` hold: paused or in playback, editable,
// not playing, and the cursor away from the end or an In/Out range set. The edit itself (the
// undo snapshot with the redo stack emptied, then the lane's new value written at the cursor
// or over the range) belongs with the action-block edits; until it is here the change stays
// in the live composition only, as it does while the timeline cannot be edited. Once the
// edit is made, `commitLiveChange()` finishes it.
void RecordingWorkspaceModel::recordPausedLiveChange(const TimelineActionType& /*type*/,
                                                     const TimelineActionLane& /*lane*/) {}

}  // namespace vorna
