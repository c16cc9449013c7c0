#include <qcoro/qcorofuture.h>

#include <QPointer>

#include "workspace/AutosaveWriter.hpp"
#include "workspace/RecordingTakeStart.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// Closing the workspace: the model's last operation before its owner drops it. Everything
// that runs on its own is ended first (a start under way, an export, the accessibility poll,
// playback, a take, the recorders, the previews), so that nothing writes into the package
// once it is saved for the last time or deleted.

namespace vorna {

namespace {
constexpr const char* kEmptyProjectDiscardedStatus = "Empty project discarded";
constexpr const char* kEmptyProjectCleanupFailedStatus = "Empty project cleanup failed";
}  // namespace

QCoro::Task<void> RecordingWorkspaceModel::closeWorkspace() {
  QPointer<RecordingWorkspaceModel> guard(this);
  // An interrupted take still being restored is applied first: the last save then holds it
  // as the restore keeps it, never as it stood while its files were being read.
  co_await restoreFinished();
  if (!guard) co_return;
  isClosingWorkspace_ = true;
  recordingTimer_.reset();
  hiddenWindowPoll_.reset();

  // A start under way: its permission check and countdown end here and now; a capture start
  // is waited for, then stops what it started and puts the model back, silently.
  if (const std::shared_ptr<RecordingStart> start = recordingStart_) {
    start->cancelled = true;
    recordingStart_.reset();
    if (start->phase == RecordingStart::Phase::capture) {
      co_await qCoro(start->ended->future()).waitForFinished();
      if (!guard) co_return;
    }
    // What the start changed before it could roll back: the countdown, and the flag.
    start->countdownStep.reset();
    setRecordCountdownValue(std::nullopt);
    if (state_.recordingState == RecordingState::countdown) setRecordingState(start->previousState);
    setIsPreparingRecording(false);
  }

  co_await stopExportForClosing();
  if (!guard) co_return;
  cancelAccessibilityPolling();
  stopPlayback();

  if (state_.recordingState == RecordingState::recording) {
    closeOpenSegment();
    mutate(
        state_.timeline,
        [this](TimelineProject& timeline) {
          timeline.duration = state_.elapsedTime;
          timeline.updatedAt = Date::now();
        },
        &RecordingWorkspaceModel::timelineChanged);
    setPlaybackTime(state_.elapsedTime);
    setRecordingState(RecordingState::paused);
  }

  CaptureStopResult stopped;
  try {
    stopped = co_await managers_.captureManager.stopAll();
  } catch (...) {
    // The manager went with the model.
  }
  if (!guard) co_return;
  recordTakeFrameCounts(stopped);
  setCaptureStatus("Raw capture stopped");
  co_await stopLivePreviews({}, false);
  if (!guard) co_return;
  releaseDesktopChoice(SourceID::source1);
  releaseDesktopChoice(SourceID::source2);

  // A package whose documents could not be read is left as it is: it is neither saved over nor
  // discarded as empty.
  if (packageLoadFailure_) co_return;
  // A take's files can outlive its segment (a restore that dropped an interrupted take):
  // only a package without recorded media is discarded as empty.
  // The last save is on disk, and no save after it, before the close ends: whoever opens the
  // package next (the home screen's listing) reads it whole.
  if (state_.timeline.hasRecordedContent() || (projectStore_ && projectStore_->holdsRecordedMedia())) {
    autosave(false);
    isAutosaveClosed_ = true;
    co_await autosaveFinished();
    co_return;
  }
  // A save still waiting is of no use to a package about to go, and one under way would make
  // its folder again: it ends first.
  isAutosaveClosed_ = true;
  if (autosaveWriter_) autosaveWriter_->dropWaiting();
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

}  // namespace vorna
