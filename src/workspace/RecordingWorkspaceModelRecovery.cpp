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
// with the first save that `recovery_` admits (PackageRecovery.hpp), at Continue when the
// dialog asks about an interrupted session.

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
    recovery_.packageUnreadable(workspaceErrorText(std::current_exception()));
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
  // Marked before the task starts: its first steps run here, and its end looks at the mark.
  recovery_.startReadingTake();
  recovery_.keepTakeReading(toFuture(restoreInterruptedTake(std::move(*loaded), *interrupted)));
}

QCoro::Task<void> RecordingWorkspaceModel::restoreInterruptedTake(PackageSnapshot loaded, Uuid segmentID) {
  QPointer<RecordingWorkspaceModel> guard(this);
  const Uuid project = state_.projectMetadata.id;
  const std::vector<std::string> takeFiles = takeFilePaths(loaded.snapshot, segmentID);
  // Every file is asked for at once; the probe thread reads them one after the other.
  std::vector<QFuture<TakeFileReading>> answers;
  answers.reserve(takeFiles.size());
  for (const std::string& path : takeFiles) answers.push_back(playback_.probes().readTakeFile(mediaFileURL(path)));
  std::vector<TakeFileReading> readings;
  readings.reserve(answers.size());
  for (QFuture<TakeFileReading>& answer : answers) {
    TakeFileReading reading;
    try {
      reading = co_await settled(std::move(answer));
    } catch (...) {
      // A probe that did not answer says nothing of the file: it could not be read.
      reading = TakeFileReading::unreadable(workspaceErrorText(std::current_exception()));
    }
    if (!guard) co_return;
    readings.push_back(std::move(reading));
  }
  // A project discarded meanwhile has nothing to do with the take.
  if (!recovery_.isReadingTake() || state_.projectMetadata.id != project) co_return;
  // Applied with the take's stage still marked: a save asked for on the way is held.
  applyRestoredState(loaded, segmentID,
                     playableTake(takeFiles, readings, takeSoundPaths(loaded.snapshot.audioAssets, segmentID)));
}

QCoro::Task<void> RecordingWorkspaceModel::restoreFinished() {
  const QFuture<void> reading = recovery_.takeReading();
  if (!reading.isValid() || reading.isFinished()) co_return;
  try {
    co_await settled(reading);
  } catch (...) {
    // Ended without applying: the model or the project went.
  }
}

// A take cut off mid-recording comes back as far as the files that play hold; a file that
// is missing or holds no playable media is left out of it (and deleted, when it is there, only
// once the creator continues), a file that could not be read stays with it, and a take none
// of whose files plays or could not be read is cut off from its start on.
void RecordingWorkspaceModel::applyRestoredState(const PackageSnapshot& loaded, const std::optional<Uuid>& interrupted,
                                                 const PlayableTake& playable) {
  const WorkspaceAutosaveSnapshot& snapshot = loaded.snapshot;
  if (snapshot.recordingState == RecordingState::recording) {
    setTimeline(timelineRestoringTake(state_.timeline, playable, Date::now()));
  }

  RawRecordingAssets raw = snapshot.rawAssets;
  AudioRecordingAssets audio = snapshot.audioAssets;
  const std::size_t discardedRawAssets = interrupted ? dropTakeRecords(raw, audio, *interrupted, playable) : 0;
  setRawAssets(std::move(raw));
  setAudioAssets(std::move(audio));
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
  std::optional<PackageRecovery::Question> question;
  if (title) {
    setRecoveryDialogTitle(*title);
    // The kept take is told by where it now ends on the timeline, the time the creator sees
    // there, not by the length of its media.
    question = PackageRecovery::Question{
        .record = snapshot.recovery,
        .recoveredUpTo = playable.keepsTake() ? std::optional<double>(state_.timeline.duration) : std::nullopt,
        .takeFiles = playable,
        // A package opened from a fallback says which, and why (a fallback needs recovery).
        .fallbackText = packageFallbackText(loaded),
    };
    std::string message = vorna::recoveryDialogMessage(question->record, state_.missingRecoveredAssetCount,
                                                       question->recoveredUpTo, question->takeFiles);
    if (!question->fallbackText.empty()) message += " " + question->fallbackText;
    setRecoveryDialogMessage(std::move(message));
    setIsRecoveryDialogPresented(true);
  }
  // The answer is awaited when the dialog asks about an interrupted session; a save that was
  // held meanwhile is made now when it does not.
  if (!snapshot.recovery.needsRecovery && !interrupted) question.reset();
  if (const std::optional<bool> held = recovery_.restored(std::move(question))) autosave(*held);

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
  playback_.forgetMediaFileLocations();  // the plans look at the files again too
  QPointer<RecordingWorkspaceModel> guard(this);
  const Uuid project = state_.projectMetadata.id;
  const RawRecordingAssets assets = state_.rawAssets;
  std::vector<RawRecordingAsset> unusable;
  for (const RawRecordingAsset& asset : assets) {
    // A file that could not be read may well play: it stays, and nothing is said of it here.
    const RecordedVideoCheck check = co_await checkRecordedVideo(mediaFileURL(asset.relativePath));
    if (!guard) co_return;
    if (check == RecordedVideoCheck::unusable) unusable.push_back(asset);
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
  // The dialog of an interrupted session keeps telling it, with the new count.
  setRecoveryDialogMessage(recovery_.awaitsAnswer()
                               ? recovery_.questionText(state_.missingRecoveredAssetCount)
                               : vorna::recoveryDialogMessage(record, state_.missingRecoveredAssetCount));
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
  removeUnneededFiles(recovery_.continued());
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
  recovery_.reset();  // the restore's answers concern the old project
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
