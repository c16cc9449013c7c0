/*
 * Collects what a save writes out of the live workspace, without saving anything itself. The order
 * matters to the caller: the snapshot copies the header from the state as it stands, so a header
 * stamped here must be in that state before the snapshot is made, or the snapshot carries the old
 * bindings and date.
 */
#include "workspace/WorkspaceAutosave.hpp"

#include "workspace/WorkspaceDerivedState.hpp"
#include "workspace/WorkspaceErrorText.hpp"

namespace vorna {

std::string autosaveFailedStatus(const std::exception_ptr& failure) {
  return std::string(kAutosaveFailedStatus) + ": " + workspaceErrorText(failure);
}

void stampAutosaveHeader(ProjectMetadata& header, const WorkspaceModelState& state, Date now) {
  header.source1 = state.source1;
  header.source2 = state.source2;
  header.audioInput = state.selectedAudioInput;
  // Once the timeline has a duration, an action or a segment, later changes of the live
  // composition no longer reach the header.
  if (isTimelineEmpty(state.timeline)) header.compositionState = state.compositionState;
  header.updatedAt = now;
}

WorkspaceAutosaveSnapshot makeAutosaveSnapshot(const WorkspaceModelState& state, const WorkspaceEditingState& editing,
                                               double playbackTime, bool needsRecovery) {
  WorkspaceAutosaveSnapshot snapshot;
  snapshot.metadata = state.projectMetadata;
  snapshot.timeline = state.timeline;
  snapshot.recordingState = state.recordingState;
  snapshot.elapsedTime = state.elapsedTime;
  snapshot.playbackTime = playbackTime;
  snapshot.isSafeZonesVisible = state.isSafeZonesVisible;
  snapshot.isTransitionPreviewVisible = state.isTransitionPreviewVisible;
  snapshot.isRecordCountdownEnabled = state.isRecordCountdownEnabled;
  snapshot.selectedActionID = editing.selectedActionID;
  snapshot.selectedSegmentID = editing.selectedSegmentID;
  snapshot.editRangeStart = editing.editRangeStart;
  snapshot.editRangeEnd = editing.editRangeEnd;
  snapshot.compositionState = state.compositionState;
  snapshot.rawAssets = state.rawAssets;
  snapshot.audioAssets = state.audioAssets;
  snapshot.isAudioMuted = state.isAudioMuted;
  // Taken from the same state as the header and timeline above, so the record agrees with them.
  // Designated initialisers must follow the order in which the struct declares its fields.
  snapshot.recovery = ProjectRecoveryMetadata{
      .projectID = state.projectMetadata.id,
      .projectName = state.projectMetadata.projectName,
      .updatedAt = state.projectMetadata.updatedAt,
      .timelineDuration = state.timeline.duration,
      .lastKnownRecordingState = state.recordingState,
      .needsRecovery = needsRecovery,
  };
  return snapshot;
}

WorkspaceAutosaveSnapshot makeAutosaveSnapshot(const WorkspaceState& state, bool needsRecovery) {
  // `state` is passed twice because it serves as both the model part and the editing part; four
  // arguments select the overload above.
  return makeAutosaveSnapshot(state, state, state.playbackTime, needsRecovery);
}

}  // namespace vorna
