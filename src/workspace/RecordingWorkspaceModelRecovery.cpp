#include <QPointer>
#include <algorithm>
#include <system_error>
#include <utility>

#include "concurrency/Promises.hpp"
#include "document/AssetFileReferences.hpp"
#include "document/Date.hpp"
#include "document/SortedTimelineActions.hpp"
#include "workspace/AutosaveWriter.hpp"
#include "workspace/InterruptedTake.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WorkspaceErrorText.hpp"
#include "workspace/WorkspaceRecovery.hpp"

// The restore of an opened project from its package, the check of its recorded media, and the
// recovery dialog's two answers. The restore runs inside the constructor, before anyone
// observes the model, but for the files of an interrupted take, which are read on the probe
// thread and applied when they answer; it writes nothing: what it drops reaches the package
// with the next autosave.

namespace vorna {

namespace {

bool isFile(const std::optional<std::filesystem::path>& url) {
  std::error_code error;
  return url && std::filesystem::is_regular_file(*url, error);
}

}  // namespace

void RecordingWorkspaceModel::restoreAutosave() {
  if (!projectStore_) return;
  std::optional<PackageSnapshot> loaded;
  try {
    loaded = projectStore_->loadPackage();
  } catch (...) {
    // Documents that are there but cannot be read may still hold the project (a read that ran
    // out of memory, a file damaged in a way a later version reads): nothing is ever saved
    // over them from this model.
    packageLoadFailure_ = workspaceErrorText(std::current_exception());
    isAutosaveClosed_ = true;
    setAutosaveStatus(kAutosaveUnavailableStatus);
    return;
  }
  if (!loaded) return;
  const WorkspaceAutosaveSnapshot& snapshot = loaded->snapshot;

  setProjectMetadata(snapshot.metadata);
  setTimeline(snapshot.timeline);
  setIsSafeZonesVisible(snapshot.isSafeZonesVisible);
  setIsTransitionPreviewVisible(snapshot.isTransitionPreviewVisible);
  setIsRecordCountdownEnabled(snapshot.isRecordCountdownEnabled);

  // The live parts start afresh: the creator binds the sources again.
  setSource1(SourceDefinition::placeholder(SourceID::source1));
  setSource2(SourceDefinition::placeholder(SourceID::source2));
  setSelectedAudioInput(std::nullopt);
  setRecordCountdownValue(std::nullopt);
  setSelectedShapeID(std::nullopt);

  // A take cut off mid-recording is kept as far as its files play, which only reading them
  // tells: that is done on the probe thread, and the project waits in the recovery state,
  // which neither records nor edits, until the answers are in.
  const std::optional<Uuid> interrupted = interruptedSegmentID(snapshot);
  if (!interrupted) {
    applyRestoredState(*loaded, std::nullopt, PlayableTake{});
    return;
  }
  setRawAssets(snapshot.rawAssets);
  setAudioAssets(snapshot.audioAssets);
  setIsAudioMuted(snapshot.isAudioMuted);
  setAudioWaveformSamples({});
  setAudioWaveformDurations({});
  setRecordingState(RecordingState::recovery);
  placeCursorAtTimelineEnd();
  setIsPlaybackPlaying(false);
  setActiveControlledSource(std::nullopt);
  isRestoringTake_ = true;
  restored_ = toFuture(restoreInterruptedTake(std::move(*loaded), *interrupted));
}

QCoro::Task<void> RecordingWorkspaceModel::restoreInterruptedTake(PackageSnapshot loaded, Uuid segmentID) {
  QPointer<RecordingWorkspaceModel> guard(this);
  const Uuid project = state_.projectMetadata.id;
  const std::vector<std::string> takeFiles = takeFilePaths(loaded.snapshot, segmentID);
  // Every file is asked for at once; the probe thread reads them one after the other.
  std::vector<QFuture<std::optional<double>>> answers;
  answers.reserve(takeFiles.size());
  for (const std::string& path : takeFiles) answers.push_back(mediaProbes().recordedFileLength(mediaFileURL(path)));
  std::vector<std::optional<double>> lengths;
  lengths.reserve(answers.size());
  for (QFuture<std::optional<double>>& answer : answers) {
    std::optional<double> length;
    try {
      length = co_await settled(std::move(answer));
    } catch (...) {
      // A probe that did not answer: the file counts as one that does not play.
    }
    if (!guard) co_return;
    lengths.push_back(length);
  }
  // A project discarded meanwhile has nothing to do with the take.
  if (!isRestoringTake_ || state_.projectMetadata.id != project) co_return;
  isRestoringTake_ = false;
  applyRestoredState(loaded, segmentID, playableTake(takeFiles, lengths));
  if (const std::optional<bool> waiting = std::exchange(autosaveAfterRestore_, std::nullopt)) autosave(*waiting);
}

QCoro::Task<void> RecordingWorkspaceModel::restoreFinished() {
  if (!restored_.isValid() || restored_.isFinished()) co_return;
  try {
    co_await settled(restored_);
  } catch (...) {
    // Ended without applying: the model or the project went.
  }
}

// A take cut off mid-recording comes back as far as the files that play hold; a file that
// does not play is left out of it (and removed only once the creator continues), and a take
// none of whose files plays is cut off from its start on.
void RecordingWorkspaceModel::applyRestoredState(const PackageSnapshot& loaded, const std::optional<Uuid>& interrupted,
                                                 const PlayableTake& playable) {
  const WorkspaceAutosaveSnapshot& snapshot = loaded.snapshot;
  if (snapshot.recordingState == RecordingState::recording) {
    setTimeline(playable.length ? timelineClosingSegment(state_.timeline, *playable.length, Date::now())
                                : timelineDiscardingSegment(state_.timeline, Date::now()));
  }

  const auto leftOut = [&](const std::optional<Uuid>& segmentID, const std::string& path) {
    if (!interrupted || !segmentID || *segmentID != *interrupted) return false;
    return !playable.length ||
           std::find(playable.unplayable.begin(), playable.unplayable.end(), path) != playable.unplayable.end();
  };
  RawRecordingAssets raw = snapshot.rawAssets;
  const auto discardedRawAssets =
      std::erase_if(raw, [&](const RawRecordingAsset& asset) { return leftOut(asset.segmentID, asset.relativePath); });
  AudioRecordingAssets audio = snapshot.audioAssets;
  std::erase_if(audio, [&](const AudioRecordingAsset& asset) { return leftOut(asset.segmentID, asset.relativePath); });
  setRawAssets(std::move(raw));
  setAudioAssets(std::move(audio));
  unplayableTakeFiles_ = playable.unplayable;
  setIsAudioMuted(snapshot.isAudioMuted);

  setAudioWaveformSamples({});
  setAudioWaveformDurations({});
  for (const AudioRecordingAsset& asset : AudioRecordingAssets(state_.audioAssets)) loadAudioWaveform(asset, 1);

  setMissingRecoveredAssetCount(countMissingRawAssets(state_.rawAssets) + static_cast<int>(discardedRawAssets));
  setRecordingState(restoredRecordingState(snapshot.recordingState, state_.timeline));
  placeCursorAtTimelineEnd();
  setIsPlaybackPlaying(false);
  setHasRecoveredAutosave(snapshot.recovery.needsRecovery || state_.missingRecoveredAssetCount > 0);
  setActiveControlledSource(std::nullopt);
  setAutosaveStatus(state_.hasRecoveredAutosave ? kRecoveredAutosaveStatus : kAutosaveLoadedStatus);

  std::optional<std::string> title;
  if (snapshot.recovery.needsRecovery) {
    title = kRecoverInterruptedSessionTitle;
  } else if (state_.missingRecoveredAssetCount > 0) {
    title = kIncompleteProjectTitle;
  }
  if (title) {
    setRecoveryDialogTitle(*title);
    // The kept take is told by where it now ends on the timeline, the time the creator sees
    // there, not by the length of its media.
    const std::optional<double> recoveredUpTo =
        playable.length ? std::optional<double>(state_.timeline.duration) : std::nullopt;
    std::string message = vorna::recoveryDialogMessage(snapshot.recovery, state_.missingRecoveredAssetCount,
                                                       recoveredUpTo, unplayableTakeFiles_);
    // A package opened from a fallback says which, and why (a fallback needs recovery).
    if (const std::string fallback = packageFallbackText(loaded); !fallback.empty()) message += " " + fallback;
    setRecoveryDialogMessage(std::move(message));
    setIsRecoveryDialogPresented(true);
  }

  verifyRecoveredMedia();  // runs on by itself and holds the model weakly
}

// Files of a take that did not play and that nothing else names: nothing would ever play or
// remove them. A file that cannot be removed stays; the package is whole without it either way.
void RecordingWorkspaceModel::removeUnneededFiles(const std::vector<std::string>& relativePaths) {
  if (!projectStore_) return;
  std::vector<std::string> otherNames;
  if (const auto& image = state_.projectMetadata.watermarkSettings.customImageRelativePath)
    otherNames.push_back(*image);
  for (const std::string& path : relativePaths) {
    const std::optional<std::filesystem::path> url = mediaFileURL(path);
    if (!url || !isUnneededAssetFile(*url, projectStore_->paths(), state_.rawAssets, state_.audioAssets, otherNames)) {
      continue;
    }
    try {
      projectStore_->fileManager()->removeItem(*url);
    } catch (...) {
    }
  }
}

int RecordingWorkspaceModel::countMissingRawAssets(const RawRecordingAssets& assets) const {
  if (!projectStore_) return 0;
  return static_cast<int>(std::count_if(assets.begin(), assets.end(), [&](const RawRecordingAsset& asset) {
    return !isFile(mediaFileURL(asset.relativePath));
  }));
}

void RecordingWorkspaceModel::placeCursorAtTimelineEnd() {
  const double end = state_.timeline.duration;
  setElapsedTime(end);
  setPlaybackTime(end);
  setCompositionState(
      SortedTimelineActions(state_.timeline.actions).compositionUpTo(end, state_.projectMetadata.compositionState));
  setSelectedActionID(std::nullopt);
  setSelectedActionBlockID(std::nullopt);
  setSelectedSegmentID(std::nullopt);
  setSelectedSegmentIDs({});
  setEditRangeStart(std::nullopt);
  setEditRangeEnd(std::nullopt);
  setRangeEditDestinationOverlay(std::nullopt);
}

// One file after the other, each read on the probe thread; user actions may run between two
// answers, so only the assets found unusable are removed and assets added meanwhile stay.
QCoro::Task<void> RecordingWorkspaceModel::verifyRecoveredMedia() {
  if (!projectStore_ || state_.rawAssets.empty()) co_return;
  forgetMediaFileLocations();  // the plans look at the files again too
  QPointer<RecordingWorkspaceModel> guard(this);
  const Uuid project = state_.projectMetadata.id;
  const RawRecordingAssets assets = state_.rawAssets;
  std::vector<RawRecordingAsset> unusable;
  for (const RawRecordingAsset& asset : assets) {
    const bool playable = co_await hasPlayableVideo(mediaFileURL(asset.relativePath));
    if (!guard) co_return;
    if (!playable) unusable.push_back(asset);
  }
  // A discarded project's files say nothing about the new one that took its place.
  if (unusable.empty() || state_.projectMetadata.id != project) co_return;

  RawRecordingAssets kept = state_.rawAssets;
  std::erase_if(kept, [&](const RawRecordingAsset& asset) {
    return std::any_of(unusable.begin(), unusable.end(), [&](const RawRecordingAsset& u) { return u.id == asset.id; });
  });
  setRawAssets(std::move(kept));
  clearStaleRawFilePaths();
  // A missing file was counted by the restore already: each unavailable file counts once.
  const auto present = std::count_if(unusable.begin(), unusable.end(), [&](const RawRecordingAsset& asset) {
    return isFile(mediaFileURL(asset.relativePath));
  });
  setMissingRecoveredAssetCount(state_.missingRecoveredAssetCount + static_cast<int>(present));
  setHasRecoveredAutosave(true);
  if (!state_.isRecoveryDialogPresented) setRecoveryDialogTitle(kIncompleteProjectTitle);
  const ProjectRecoveryMetadata record{
      .projectID = state_.projectMetadata.id,
      .projectName = state_.projectMetadata.projectName,
      .updatedAt = state_.projectMetadata.updatedAt,
      .timelineDuration = state_.timeline.duration,
      .lastKnownRecordingState = state_.recordingState,
      .needsRecovery = false,
  };
  setRecoveryDialogMessage(vorna::recoveryDialogMessage(record, state_.missingRecoveredAssetCount));
  setIsRecoveryDialogPresented(true);
  setAutosaveStatus(kRecoveredWithMissingMediaStatus);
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

void RecordingWorkspaceModel::confirmRecovery() {
  removeUnneededFiles(std::exchange(unplayableTakeFiles_, {}));
  setIsRecoveryDialogPresented(false);
  setHasRecoveredAutosave(false);
  setMissingRecoveredAssetCount(0);
  setAutosaveStatus(kRecoveryConfirmedStatus);
  autosave(false);
}

void RecordingWorkspaceModel::discardRecovery() {
  recordingTimer_.reset();
  stopPlayback();
  stopLivePreviews({}, false);  // runs on by itself and holds the model weakly
  // A save under way would make the package again after its deletion: it ends first (a
  // waiting one is of no use any more).
  if (autosaveWriter_) {
    autosaveWriter_->dropWaiting();
    autosaveWriter_->finishNow();
  }
  if (projectStore_) {
    try {
      projectStore_->deletePackage();
    } catch (...) {
      setAutosaveStatus(kDiscardFailedStatus);
      return;
    }
  }
  resetToNewProject();
  setAutosaveStatus(kRecoveryDiscardedStatus);
}

void RecordingWorkspaceModel::resetToNewProject() {
  unplayableTakeFiles_.clear();
  isRestoringTake_ = false;  // the restore's answers concern the old project
  autosaveAfterRestore_.reset();
  setRecordingState(RecordingState::idle);
  setElapsedTime(0);
  setPlaybackTime(0);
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
  setIsPlaybackPlaying(false);
  setSelectedActionID(std::nullopt);
  setSelectedActionBlockID(std::nullopt);
  setSelectedSegmentID(std::nullopt);
  setSelectedSegmentIDs({});
  setEditRangeStart(std::nullopt);
  setEditRangeEnd(std::nullopt);
  setRawAssets({});
  setAudioAssets({});
  setAudioWaveformSamples({});
  setAudioWaveformDurations({});
  setIsAudioMuted(false);
  setSourcePreviewFrames({});
  setLivePreviewUnavailableSourceIDs({});
  setSourcePreviewErrorMessages({});
  setIsPreparingRecording(false);
  setActiveControlledSource(std::nullopt);
  setWindowStageStatus(kStageReadyStatus);
  setHasRecoveredAutosave(false);
  setIsRecoveryDialogPresented(false);
  setRecoveryDialogTitle(kRecoverProjectTitle);
  setRecoveryDialogMessage({});
  setMissingRecoveredAssetCount(0);
  setExportStatus(kExportReadyStatus);
  setExportProgress(0);
  setExportedVideoURLs({});
  setIsExporting(false);
  setIsExportResultPresented(false);
  setExportDraftPreset(ExportSettings::defaultState().preset);
  setExportDraftMode(ExportMode::full);
  undoStack_.clear();
  redoStack_.clear();
  cancelAccessibilityPolling();
  for (auto& [id, task] : audioWaveformTasks_) task->cancelled = true;
  audioWaveformTasks_.clear();
  audioWaveformRetries_.clear();  // a retry of the old project's file would land in the new one
  autosaveTickAccumulator_ = 0;
  setCaptureStatus(kCaptureReadyStatus);
}

}  // namespace vorna
