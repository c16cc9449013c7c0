#include <QPointer>
#include <utility>

#include "workspace/CaptureAlert.hpp"
#include "workspace/RecordingTakeStart.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// Three of the four ends of a take: the user's pause, and a slot's or the microphone's
// capture stopping by itself. Each stops the recording timer, closes the take's segment at
// its elapsed time, stops every recorder, leaves the take paused and saves. Closing the
// workspace, the fourth, is in RecordingWorkspaceModelClosing.cpp.
//
// Main thread only. The waits are the recorders' stop, the preview refresh and the last save
// (the package is on disk once a take has ended); a report that arrives meanwhile finds the
// state already paused, or `isHandlingCaptureInterruption_` set, and is ignored: only a
// take's first interruption is handled.

namespace vorna {

namespace {
constexpr const char* kRawCaptureStoppedStatus = "Raw capture stopped";
}  // namespace

QCoro::Task<void> RecordingWorkspaceModel::pauseRecording() {
  if (state_.recordingState != RecordingState::recording) co_return;
  QPointer<RecordingWorkspaceModel> guard(this);
  recordingTimer_.reset();
  closeOpenSegment();
  co_await stopCapture();
  if (!guard) co_return;
  mutate(
      state_.timeline,
      [this](TimelineProject& timeline) {
        timeline.duration = state_.elapsedTime;
        timeline.updatedAt = Date::now();
      },
      &RecordingWorkspaceModel::timelineChanged);
  setPlaybackTime(state_.timeline.duration);
  setIsPlaybackPlaying(false);
  applyTimelineComposition(state_.playbackTime);
  setRecordingState(RecordingState::paused);
  co_await refreshPreviews();
  if (!guard) co_return;
  autosave(false);
  // The take has ended once its last save is on disk.
  co_await autosaveFinished();
}

QCoro::Task<void> RecordingWorkspaceModel::handleCaptureInterruption(SourceID slot, std::string message) {
  co_await handleInterruption(slot, std::move(message));
}

QCoro::Task<void> RecordingWorkspaceModel::handleAudioInterruption(std::string message) {
  co_await handleInterruption(std::nullopt, std::move(message));
}

QCoro::Task<void> RecordingWorkspaceModel::handleInterruption(std::optional<SourceID> slot, std::string message) {
  if (state_.recordingState != RecordingState::recording) {
    // A recorder that fails while its take's capture is still starting: the start hands the
    // report back once the take records (a rollback drops it).
    if (recordingStart_ && recordingStart_->phase == RecordingStart::Phase::capture && !recordingStart_->cancelled &&
        !recordingStart_->pendingInterruption) {
      recordingStart_->pendingInterruption = RecordingStart::Interruption{slot, std::move(message)};
    }
    co_return;
  }
  if (isHandlingCaptureInterruption_) co_return;
  QPointer<RecordingWorkspaceModel> guard(this);
  isHandlingCaptureInterruption_ = true;
  recordingTimer_.reset();
  closeOpenSegment();
  setPlaybackTime(state_.elapsedTime);
  setRecordingState(RecordingState::paused);
  if (slot) {
    mutate(
        state_.sourcePreviewErrorMessages, [&](SourceMessages& messages) { messages[*slot] = message; },
        &RecordingWorkspaceModel::sourcePreviewErrorMessagesChanged);
    mutate(
        state_.livePreviewUnavailableSourceIDs, [&](SourceIDSet& unavailable) { unavailable.insert(*slot); },
        &RecordingWorkspaceModel::livePreviewUnavailableSourceIDsChanged);
  }
  co_await stopCapture();
  if (!guard) co_return;
  setCaptureStatus(std::string(slot ? kCaptureInterruptedPrefix : kAudioInterruptedPrefix) + message);
  co_await refreshPreviews();
  if (!guard) co_return;
  autosave(true);
  isHandlingCaptureInterruption_ = false;
  co_await autosaveFinished();
}

void RecordingWorkspaceModel::closeOpenSegment() {
  auto& segments = state_.timeline.segments;
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (!it->isOpen()) continue;
    const auto index = static_cast<std::size_t>(std::distance(it, segments.rend()) - 1);
    mutate(
        state_.timeline,
        [&](TimelineProject& timeline) {
          timeline.segments[index].endTime = state_.elapsedTime;
          timeline.updatedAt = Date::now();
        },
        &RecordingWorkspaceModel::timelineChanged);
    return;
  }
}

QCoro::Task<void> RecordingWorkspaceModel::stopCapture() {
  QPointer<RecordingWorkspaceModel> guard(this);
  try {
    co_await managers_.captureManager.stopAll();
  } catch (...) {
    // The manager went with the model.
  }
  if (!guard) co_return;
  for (const AudioRecordingAsset& asset : AudioRecordingAssets(state_.audioAssets)) loadAudioWaveform(asset, 1);
  setCaptureStatus(kRawCaptureStoppedStatus);
  autosave(isCaptureActive());
  co_await autosaveFinished();
}

}  // namespace vorna
