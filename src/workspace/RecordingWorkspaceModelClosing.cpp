#include <qcoro/qcorofuture.h>

#include <QPointer>

#include "workspace/RecordingTakeStart.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// Closing the workspace: the model's last operation before its owner drops it. Everything
// that runs on its own is ended first (a start under way, an export, the accessibility poll,
// playback, a take, the recorders, the previews), so that nothing writes into the package
// once it is saved for the last time or deleted.

namespace vorna {

QCoro::Task<void> RecordingWorkspaceModel::closeWorkspace() {
  QPointer<RecordingWorkspaceModel> guard(this);
  // The reading of an interrupted take ends first: the model is dropped after the close, and
  // the probe thread would hold the main thread when it goes in the middle of a file. The
  // package is left as it is below while the recovery is unanswered.
  co_await restore_.restoreFinished();
  if (!guard) co_return;
  // A take's stop under way (a Pause, a report) ends the take first, where its files end:
  // closing then finds it paused.
  co_await qCoro(take_.stopEnded()).waitForFinished();
  if (!guard) co_return;
  isClosingWorkspace_ = true;
  recordingTimer_.reset();
  previews_.close();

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

  co_await export_.stopForClosing();
  if (!guard) co_return;
  cancelAccessibilityPolling();
  stopPlayback();

  // The take's stop lasts until its files are closed: a Pause meanwhile waits for it.
  std::optional<RunningTake::Stop> takeStop;
  if (state_.recordingState == RecordingState::recording) {
    closeOpenSegment();
    takeStop = take_.beginStop();  // the take's clock stops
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
  takeStop.reset();  // the take has ended
  co_await previews_.stopExcept({}, false);
  if (!guard) co_return;
  releaseDesktopChoice(SourceID::source1);
  releaseDesktopChoice(SourceID::source2);

  // The last save, or the deletion of an empty package; a package whose recovery is
  // unanswered, or whose documents could not be read, is left as it is.
  co_await restore_.closePackage();
}

}  // namespace vorna
