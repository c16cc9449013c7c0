#include <algorithm>

#include "document/Date.hpp"
#include "document/SortedTimelineActions.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// The model's own part of the restore and the recovery (WorkspaceRestore.hpp has the rest):
// the cursor where a restored project rests, the slots' file names that a dropped take leaves
// behind, and the reset to a new, empty project that a Discard ends with.

namespace vorna {

namespace {

// No action, block or segment selected and no In/Out range; the selected shape and the
// range-edit ghost are left to the caller.
void clearSelectionAndRange(WorkspaceEditing& editing) {
  editing.setSelectedActionID(std::nullopt);
  editing.setSelectedActionBlockID(std::nullopt);
  editing.setSelectedSegmentID(std::nullopt);
  editing.setSelectedSegmentIDs({});
  editing.setEditRangeStart(std::nullopt);
  editing.setEditRangeEnd(std::nullopt);
}

}  // namespace

void RecordingWorkspaceModel::placeCursorAtTimelineEnd() {
  const double end = state_.timeline.duration;
  setElapsedTime(end);
  playback_.setPlaybackTime(end);
  setCompositionState(
      SortedTimelineActions(state_.timeline.actions).compositionUpTo(end, state_.projectMetadata.compositionState));
  clearSelectionAndRange(editing_);
  editing_.setRangeEditDestinationOverlay(std::nullopt);
}

void RecordingWorkspaceModel::clearStaleRawFilePaths() {
  const auto recorded = [&](const std::string& path) {
    return std::any_of(state_.rawAssets.begin(), state_.rawAssets.end(),
                       [&](const RawRecordingAsset& asset) { return asset.relativePath == path; });
  };
  const auto clearStale = [&](SourceDefinition& source, void (RecordingWorkspaceModel::*changed)()) {
    if (!source.rawFilePath || recorded(*source.rawFilePath)) return;
    mutate(
        source, [](SourceDefinition& s) { s.rawFilePath.reset(); }, changed);
  };
  clearStale(state_.source1, &RecordingWorkspaceModel::source1Changed);
  clearStale(state_.source2, &RecordingWorkspaceModel::source2Changed);
}

void RecordingWorkspaceModel::resetToNewProject() {
  restore_.forgetProject();  // the restore's answers concern the old project
  // What the desktop shares for the old project's slots ends with it: its keys name that project.
  sources_.releaseDesktopChoice(SourceID::source1);
  sources_.releaseDesktopChoice(SourceID::source2);
  setRecordingState(RecordingState::idle);
  setElapsedTime(0);
  playback_.setPlaybackTime(0);
  setCompositionState(CompositionState::defaultState());
  setProjectMetadata(newProjectMetadata(Date::now()));
  setSource1(SourceDefinition::placeholder(SourceID::source1));
  setSource2(SourceDefinition::placeholder(SourceID::source2));
  setSelectedAudioInput(std::nullopt);
  setTimeline(TimelineProject::empty());
  setIsSafeZonesVisible(true);
  setIsTransitionPreviewVisible(true);
  setIsRecordCountdownEnabled(true);
  setRecordCountdownValue(std::nullopt);
  playback_.setIsPlaybackPlaying(false);
  clearSelectionAndRange(editing_);
  setRawAssets({});
  setAudioAssets({});
  waveforms_.setAudioWaveformSamples({});
  waveforms_.setAudioWaveformDurations({});
  setIsAudioMuted(false);
  previews_.setSourcePreviewFrames({});
  previews_.setLivePreviewUnavailableSourceIDs({});
  previews_.setSourcePreviewErrorMessages({});
  setIsPreparingRecording(false);
  sources_.setActiveControlledSource(std::nullopt);
  sources_.setWindowStageStatus(kStageReadyStatus);
  restore_.setHasRecoveredAutosave(false);
  restore_.setIsRecoveryDialogPresented(false);
  restore_.setRecoveryDialogTitle(kRecoverProjectTitle);
  restore_.setRecoveryDialogMessage({});
  restore_.setMissingRecoveredAssetCount(0);
  export_.setExportStatus(kExportReadyStatus);
  export_.setExportProgress(0);
  export_.setExportedVideoURLs({});
  export_.setIsExporting(false);
  export_.setIsExportResultPresented(false);
  export_.setExportDraftPreset(ExportSettings::defaultState().preset);
  export_.setExportDraftMode(ExportMode::full);
  editing_.forgetHistory();
  sources_.cancelAccessibilityPolling();
  waveforms_.cancelLoads();  // a read or a retry of the old project's file would land in the new one
  setCaptureStatus(kCaptureReadyStatus);
}

}  // namespace vorna
