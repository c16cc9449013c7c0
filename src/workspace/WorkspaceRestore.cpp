#include "workspace/WorkspaceRestore.hpp"

#include <QPointer>
#include <algorithm>
#include <system_error>
#include <utility>

#include "concurrency/Promises.hpp"
#include "document/AssetFileReferences.hpp"
#include "document/Date.hpp"
#include "workspace/AutosaveWriter.hpp"
#include "workspace/PropertyNotification.hpp"
#include "workspace/WorkspaceAutosave.hpp"
#include "workspace/WorkspaceErrorText.hpp"
#include "workspace/WorkspaceRecovery.hpp"

// The saves of the package, the restore of an opened project from it, the check of its
// recorded media, and the recovery dialog's two answers. The restore runs inside the
// workspace's constructor, before anyone observes it, but for the files of an interrupted
// take, which are read on the probe thread and applied when they answer; it writes nothing:
// what it drops reaches the package with the first save that `recovery_` admits
// (PackageRecovery.hpp), at Continue when the dialog asks about an interrupted session.

namespace vorna {

namespace {

constexpr const char* kEmptyProjectDiscardedStatus = "Empty project discarded";
constexpr const char* kEmptyProjectCleanupFailedStatus = "Empty project cleanup failed";

bool isFile(const std::optional<std::filesystem::path>& url) {
  std::error_code error;
  return url && std::filesystem::is_regular_file(*url, error);
}

}  // namespace

WorkspaceRestore::WorkspaceRestore(RestoreWorkspace& workspace, std::shared_ptr<ProjectStorageManager> projectStore)
    : workspace_(workspace), projectStore_(std::move(projectStore)) {}

WorkspaceRestore::~WorkspaceRestore() = default;

void WorkspaceRestore::setAutosaveStatus(std::string value) {
  storeIfChanged(state_.autosaveStatus, std::move(value), [this] { emit autosaveStatusChanged(); });
}
void WorkspaceRestore::setHasRecoveredAutosave(bool value) {
  storeIfChanged(state_.hasRecoveredAutosave, value, [this] { emit hasRecoveredAutosaveChanged(); });
}
void WorkspaceRestore::setIsRecoveryDialogPresented(bool value) {
  storeIfChanged(state_.isRecoveryDialogPresented, value, [this] { emit isRecoveryDialogPresentedChanged(); });
}
void WorkspaceRestore::setRecoveryDialogTitle(std::string value) {
  storeIfChanged(state_.recoveryDialogTitle, std::move(value), [this] { emit recoveryDialogTitleChanged(); });
}
void WorkspaceRestore::setRecoveryDialogMessage(std::string value) {
  storeIfChanged(state_.recoveryDialogMessage, std::move(value), [this] { emit recoveryDialogMessageChanged(); });
}
void WorkspaceRestore::setMissingRecoveredAssetCount(int value) {
  storeIfChanged(state_.missingRecoveredAssetCount, value, [this] { emit missingRecoveredAssetCountChanged(); });
}

// -- Saves --

// The header is stamped and the snapshot copied here, on the main thread; encoding and writing
// happen on the writer's thread (made with the first save). The header is written in place,
// so it is signalled once even when nothing but the date changed; the status text goes
// through its setter when the save has ended, so a run of good saves signals once.
void WorkspaceRestore::autosave(bool needsRecovery) {
  if (!projectStore_ || isClosed_) return;
  // Held while the recovery is unanswered: the package goes on asking for it.
  if (!recovery_.admitSave(needsRecovery)) return;
  workspace_.stampHeader();
  if (!writer_) {
    writer_ = std::make_unique<AutosaveWriter>(
        projectStore_, [this](AutosaveWriter::Outcome outcome, const std::exception_ptr& failure) {
          setAutosaveStatus(outcome == AutosaveWriter::Outcome::saved ? std::string(kAutosavedStatus)
                                                                      : autosaveFailedStatus(failure));
        });
  }
  writer_->save(workspace_.autosaveSnapshot(needsRecovery));
}

QCoro::Task<void> WorkspaceRestore::autosaveFinished() {
  if (writer_) co_await writer_->finished();
}

QCoro::Task<void> WorkspaceRestore::autosaveWritten() {
  if (writer_) co_await writer_->written();
}

void WorkspaceRestore::finishAutosaveNow() {
  if (writer_) writer_->finishNow();
}

void WorkspaceRestore::takeTicked(double seconds) {
  takeTimeSinceSave_ += seconds;
  if (takeTimeSinceSave_ >= 1.0) {
    takeTimeSinceSave_ = 0;
    autosave(true);
  }
}

QCoro::Task<void> WorkspaceRestore::closePackage() {
  QPointer<WorkspaceRestore> guard(this);
  // A package whose documents could not be read, or whose recovery is unanswered, is left as
  // it is: it is neither saved over nor discarded as empty, so the next open restores and asks
  // again.
  if (!recovery_.closingMayWritePackage()) {
    isClosed_ = true;
    co_return;
  }
  // A take's files can outlive its segment (a restore that dropped an interrupted take):
  // only a package without recorded media is discarded as empty.
  // The last save is on disk, and no save after it, before the close ends: whoever opens the
  // package next (the home screen's listing) reads it whole.
  if (workspace_.timeline().hasRecordedContent() || (projectStore_ && projectStore_->holdsRecordedMedia())) {
    autosave(false);
    isClosed_ = true;
    co_await autosaveFinished();
    co_return;
  }
  // A save still waiting is of no use to a package about to go, and one under way would make
  // its folder again: it ends first.
  isClosed_ = true;
  if (writer_) writer_->dropWaiting();
  co_await autosaveFinished();
  if (!guard) co_return;
  if (projectStore_) {
    try {
      projectStore_->deletePackage();
    } catch (...) {
      setAutosaveStatus(kEmptyProjectCleanupFailedStatus);
      co_return;
    }
  }
  setAutosaveStatus(kEmptyProjectDiscardedStatus);
}

// -- Restore --

void WorkspaceRestore::restoreAutosave() {
  if (!projectStore_) return;
  std::optional<PackageSnapshot> loaded;
  try {
    loaded = projectStore_->loadPackage();
  } catch (...) {
    // Documents that are there but cannot be read may still hold the project (a read that ran
    // out of memory, a file damaged in a way a later version reads): nothing is ever saved
    // over them from this workspace.
    recovery_.packageUnreadable(workspaceErrorText(std::current_exception()));
    isClosed_ = true;
    setAutosaveStatus(kAutosaveUnavailableStatus);
    return;
  }
  if (!loaded) return;
  const WorkspaceAutosaveSnapshot& snapshot = loaded->snapshot;
  workspace_.takeOverSavedWorkspace(snapshot);

  // A take cut off mid-recording is kept as far as its files play, which only reading them
  // tells: that is done on the probe thread, and the project waits in the recovery state,
  // which neither records nor edits, until the answers are in.
  const std::optional<Uuid> interrupted = interruptedSegmentID(snapshot);
  if (!interrupted) {
    applyRestoredState(*loaded, std::nullopt, PlayableTake{});
    return;
  }
  workspace_.takeOverRecordedMedia(snapshot.rawAssets, snapshot.audioAssets, snapshot.isAudioMuted);
  workspace_.restAtTimelineEnd(RecordingState::recovery);
  workspace_.clearActiveControlledSource();
  // Marked before the task starts: its first steps run here, and its end looks at the mark.
  recovery_.startReadingTake();
  recovery_.keepTakeReading(toFuture(restoreInterruptedTake(std::move(*loaded), *interrupted)));
}

QCoro::Task<void> WorkspaceRestore::restoreInterruptedTake(PackageSnapshot loaded, Uuid segmentID) {
  QPointer<WorkspaceRestore> guard(this);
  const Uuid project = workspace_.projectMetadata().id;
  const std::vector<std::string> takeFiles = takeFilePaths(loaded.snapshot, segmentID);
  // Every file is asked for at once; the probe thread reads them one after the other.
  std::vector<QFuture<TakeFileReading>> answers;
  answers.reserve(takeFiles.size());
  for (const std::string& path : takeFiles) {
    answers.push_back(workspace_.probes().readTakeFile(workspace_.mediaFileURL(path)));
  }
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
  if (!recovery_.isReadingTake() || workspace_.projectMetadata().id != project) co_return;
  // Applied with the take's stage still marked: a save asked for on the way is held.
  applyRestoredState(loaded, segmentID,
                     playableTake(takeFiles, readings, takeSoundPaths(loaded.snapshot.audioAssets, segmentID)));
}

QCoro::Task<void> WorkspaceRestore::restoreFinished() {
  const QFuture<void> reading = recovery_.takeReading();
  if (!reading.isValid() || reading.isFinished()) co_return;
  try {
    co_await settled(reading);
  } catch (...) {
    // Ended without applying: the workspace or the project went.
  }
}

// A take cut off mid-recording comes back as far as the files that play hold; a file that
// is missing or holds no playable media is left out of it (and deleted, when it is there, only
// once the creator continues), a file that could not be read stays with it, and a take none
// of whose files plays or could not be read is cut off from its start on.
void WorkspaceRestore::applyRestoredState(const PackageSnapshot& loaded, const std::optional<Uuid>& interrupted,
                                          const PlayableTake& playable) {
  const WorkspaceAutosaveSnapshot& snapshot = loaded.snapshot;
  if (snapshot.recordingState == RecordingState::recording) {
    workspace_.setTimeline(timelineRestoringTake(workspace_.timeline(), playable, Date::now()));
  }

  RawRecordingAssets raw = snapshot.rawAssets;
  AudioRecordingAssets audio = snapshot.audioAssets;
  const std::size_t discardedRawAssets = interrupted ? dropTakeRecords(raw, audio, *interrupted, playable) : 0;
  workspace_.takeOverRecordedMedia(std::move(raw), std::move(audio), snapshot.isAudioMuted);
  workspace_.loadAudioWaveforms();

  setMissingRecoveredAssetCount(countMissingRawAssets(workspace_.rawAssets()) + static_cast<int>(discardedRawAssets));
  workspace_.restAtTimelineEnd(restoredRecordingState(snapshot.recordingState, workspace_.timeline()));
  setHasRecoveredAutosave(snapshot.recovery.needsRecovery || state_.missingRecoveredAssetCount > 0);
  workspace_.clearActiveControlledSource();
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
        .recoveredUpTo = playable.keepsTake() ? std::optional<double>(workspace_.timeline().duration) : std::nullopt,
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

  verifyRecoveredMedia();  // runs on by itself and holds the owner weakly
}

// Files of a take that did not play and that nothing else names: nothing would ever play or
// remove them. A file that cannot be removed stays; the package is whole without it either way.
void WorkspaceRestore::removeUnneededFiles(const std::vector<std::string>& relativePaths) {
  if (!projectStore_) return;
  std::vector<std::string> otherNames;
  if (const auto& image = workspace_.projectMetadata().watermarkSettings.customImageRelativePath)
    otherNames.push_back(*image);
  for (const std::string& path : relativePaths) {
    const std::optional<std::filesystem::path> url = workspace_.mediaFileURL(path);
    if (!url || !isUnneededAssetFile(*url, projectStore_->paths(), workspace_.rawAssets(), workspace_.audioAssets(),
                                     otherNames)) {
      continue;
    }
    try {
      projectStore_->fileManager()->removeItem(*url);
    } catch (...) {
    }
  }
}

int WorkspaceRestore::countMissingRawAssets(const RawRecordingAssets& assets) const {
  if (!projectStore_) return 0;
  return static_cast<int>(std::count_if(assets.begin(), assets.end(), [&](const RawRecordingAsset& asset) {
    return !isFile(workspace_.mediaFileURL(asset.relativePath));
  }));
}

// One file after the other, each read on the probe thread; user actions may run between two
// answers, so only the assets found unusable are removed and assets added meanwhile stay.
QCoro::Task<void> WorkspaceRestore::verifyRecoveredMedia() {
  if (!projectStore_ || workspace_.rawAssets().empty()) co_return;
  workspace_.forgetMediaFileLocations();  // the plans look at the files again too
  QPointer<WorkspaceRestore> guard(this);
  const Uuid project = workspace_.projectMetadata().id;
  const RawRecordingAssets assets = workspace_.rawAssets();
  std::vector<RawRecordingAsset> unusable;
  for (const RawRecordingAsset& asset : assets) {
    // A file that could not be read may well play: it stays, and nothing is said of it here.
    const RecordedVideoCheck check =
        co_await workspace_.checkRecordedVideo(workspace_.mediaFileURL(asset.relativePath));
    if (!guard) co_return;
    if (check == RecordedVideoCheck::unusable) unusable.push_back(asset);
  }
  // A discarded project's files say nothing about the new one that took its place.
  if (unusable.empty() || workspace_.projectMetadata().id != project) co_return;

  RawRecordingAssets kept = workspace_.rawAssets();
  std::erase_if(kept, [&](const RawRecordingAsset& asset) {
    return std::any_of(unusable.begin(), unusable.end(), [&](const RawRecordingAsset& u) { return u.id == asset.id; });
  });
  workspace_.keepRawAssets(std::move(kept));
  // A missing file was counted by the restore already: each unavailable file counts once.
  const auto present = std::count_if(unusable.begin(), unusable.end(), [&](const RawRecordingAsset& asset) {
    return isFile(workspace_.mediaFileURL(asset.relativePath));
  });
  setMissingRecoveredAssetCount(state_.missingRecoveredAssetCount + static_cast<int>(present));
  setHasRecoveredAutosave(true);
  if (!state_.isRecoveryDialogPresented) setRecoveryDialogTitle(kIncompleteProjectTitle);
  const ProjectMetadata& header = workspace_.projectMetadata();
  const ProjectRecoveryMetadata record{
      .projectID = header.id,
      .projectName = header.projectName,
      .updatedAt = header.updatedAt,
      .timelineDuration = workspace_.timeline().duration,
      .lastKnownRecordingState = workspace_.recordingState(),
      .needsRecovery = false,
  };
  // The dialog of an interrupted session keeps telling it, with the new count.
  setRecoveryDialogMessage(recovery_.awaitsAnswer()
                               ? recovery_.questionText(state_.missingRecoveredAssetCount)
                               : vorna::recoveryDialogMessage(record, state_.missingRecoveredAssetCount));
  setIsRecoveryDialogPresented(true);
  setAutosaveStatus(kRecoveredWithMissingMediaStatus);
}

// -- The recovery dialog's answers --

void WorkspaceRestore::confirmRecovery() {
  removeUnneededFiles(recovery_.continued());
  setIsRecoveryDialogPresented(false);
  setHasRecoveredAutosave(false);
  setMissingRecoveredAssetCount(0);
  setAutosaveStatus(kRecoveryConfirmedStatus);
  autosave(false);
}

void WorkspaceRestore::discardRecovery() {
  workspace_.stopRunningWork();
  // A save under way would make the package again after its deletion: it ends first (a
  // waiting one is of no use any more).
  if (writer_) {
    writer_->dropWaiting();
    writer_->finishNow();
  }
  if (projectStore_) {
    try {
      projectStore_->deletePackage();
    } catch (...) {
      setAutosaveStatus(kDiscardFailedStatus);
      return;
    }
  }
  workspace_.resetToNewProject();
  setAutosaveStatus(kRecoveryDiscardedStatus);
}

void WorkspaceRestore::forgetProject() {
  recovery_.reset();
  takeTimeSinceSave_ = 0;
}

}  // namespace vorna
