#include "workspace/WorkspaceAutosave.hpp"

#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WorkspaceDerivedState.hpp"

namespace vorna {

void stampAutosaveHeader(ProjectMetadata& header, const WorkspaceState& state, Date now) {
  header.source1 = state.source1;
  header.source2 = state.source2;
  header.audioInput = state.selectedAudioInput;
  if (isTimelineEmpty(state.timeline)) header.compositionState = state.compositionState;
  header.updatedAt = now;
}

WorkspaceAutosaveSnapshot makeAutosaveSnapshot(const WorkspaceState& state, bool needsRecovery) {
  WorkspaceAutosaveSnapshot snapshot;
  snapshot.metadata = state.projectMetadata;
  snapshot.timeline = state.timeline;
  snapshot.recordingState = state.recordingState;
  snapshot.elapsedTime = state.elapsedTime;
  snapshot.playbackTime = state.playbackTime;
  snapshot.isSafeZonesVisible = state.isSafeZonesVisible;
  snapshot.isTransitionPreviewVisible = state.isTransitionPreviewVisible;
  snapshot.isRecordCountdownEnabled = state.isRecordCountdownEnabled;
  snapshot.selectedActionID = state.selectedActionID;
  snapshot.selectedSegmentID = state.selectedSegmentID;
  snapshot.editRangeStart = state.editRangeStart;
  snapshot.editRangeEnd = state.editRangeEnd;
  snapshot.compositionState = state.compositionState;
  snapshot.rawAssets = state.rawAssets;
  snapshot.audioAssets = state.audioAssets;
  snapshot.isAudioMuted = state.isAudioMuted;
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

// Synchronous on the main thread: the package's documents are written before this returns.
// The header is written in place, so it is signalled once even when nothing but the date
// changed; the status text goes through its setter, so a run of good saves signals once.
void RecordingWorkspaceModel::autosave(bool needsRecovery) {
  if (!projectStore_) return;
  mutate(
      state_.projectMetadata, [&](ProjectMetadata& header) { stampAutosaveHeader(header, state_, Date::now()); },
      &RecordingWorkspaceModel::projectMetadataChanged);
  const WorkspaceAutosaveSnapshot snapshot = makeAutosaveSnapshot(state_, needsRecovery);
  try {
    projectStore_->save(snapshot);
  } catch (...) {
    // The status says only that the save failed; the error itself is not shown.
    setAutosaveStatus(kAutosaveFailedStatus);
    return;
  }
  setAutosaveStatus(kAutosavedStatus);
}

}  // namespace vorna
