#pragma once

// The cursor move of the editing commands (frame steps, chunk-start jumps, the block click
// and the shape lane's click): only while the timeline is editable, the time held within
// [0, duration], and the live composition re-derived there. Nothing is saved.

namespace vorna {

class RecordingWorkspaceModel;

void moveEditCursor(RecordingWorkspaceModel& model, double time);

}  // namespace vorna
