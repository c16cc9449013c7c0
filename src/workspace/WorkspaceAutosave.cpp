#include "workspace/WorkspaceAutosave.hpp"

#include "workspace/AutosaveWriter.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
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
  if (isTimelineEmpty(state.timeline)) header.compositionState = state.compositionState;
  header.updatedAt = now;
}

WorkspaceAutosaveSnapshot makeAutosaveSnapshot(const WorkspaceModelState& state, double playbackTime,
                                               bool needsRecovery) {
  WorkspaceAutosaveSnapshot snapshot;
  snapshot.metadata = state.projectMetadata;
  snapshot.timeline = state.timeline;
  snapshot.recordingState = state.recordingState;
  snapshot.elapsedTime = state.elapsedTime;
  snapshot.playbackTime = playbackTime;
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

WorkspaceAutosaveSnapshot makeAutosaveSnapshot(const WorkspaceState& state, bool needsRecovery) {
  return makeAutosaveSnapshot(state, state.playbackTime, needsRecovery);
}

// The header is stamped and the snapshot copied here, on the main thread; encoding and writing
// happen on the writer's thread (made with the first save). The header is written in place,
// so it is signalled once even when nothing but the date changed; the status text goes
// through its setter when the save has ended, so a run of good saves signals once.
void RecordingWorkspaceModel::autosave(bool needsRecovery) {
  if (!projectStore_ || isAutosaveClosed_) return;
  // Held while the recovery is unanswered: the package goes on asking for it.
  if (!recovery_.admitSave(needsRecovery)) return;
  mutate(
      state_.projectMetadata, [&](ProjectMetadata& header) { stampAutosaveHeader(header, state_, Date::now()); },
      &RecordingWorkspaceModel::projectMetadataChanged);
  if (!autosaveWriter_) {
    autosaveWriter_ = std::make_unique<AutosaveWriter>(
        projectStore_, [this](AutosaveWriter::Outcome outcome, const std::exception_ptr& failure) {
          setAutosaveStatus(outcome == AutosaveWriter::Outcome::saved ? std::string(kAutosavedStatus)
                                                                      : autosaveFailedStatus(failure));
        });
  }
  autosaveWriter_->save(makeAutosaveSnapshot(state_, playback_.playbackTime(), needsRecovery));
}

QCoro::Task<void> RecordingWorkspaceModel::autosaveFinished() {
  if (autosaveWriter_) co_await autosaveWriter_->finished();
}

QCoro::Task<void> RecordingWorkspaceModel::autosaveWritten() {
  if (autosaveWriter_) co_await autosaveWriter_->written();
}

void RecordingWorkspaceModel::finishAutosaveNow() {
  if (autosaveWriter_) autosaveWriter_->finishNow();
}

}  // namespace vorna
