#include <qcoro/qcorofuture.h>

#include <QPointer>
#include <algorithm>
#include <utility>

#include "capture/CaptureRuntimeErrorMessage.hpp"
#include "workspace/CaptureAlert.hpp"
#include "workspace/InterruptedTake.hpp"
#include "workspace/RecordingTakeStart.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WorkspaceRecovery.hpp"

// Three of the four ends of a take: the user's pause, and a slot's or the microphone's
// capture stopping by itself. Each stops the recording timer, closes the take's segment at
// the take clock's time (not its last tick: the recorders write until they stop, and they
// stop right after), stops every recorder, leaves the take paused and saves. A take one of
// whose files could not be written to its end (a full disk) then ends where its media end.
// Closing the workspace, the fourth, is in RecordingWorkspaceModelClosing.cpp.
//
// Main thread only. The waits are the recorders' stop, the probes of a take whose files were
// not written whole, the preview refresh and the last save (the package is on disk once a take
// has ended). Each end goes through the take's one stop (`take_`, RunningTake.hpp), which
// stops the take's clock at its first step: a report that arrives meanwhile finds the state
// already paused, or the stop under way, and is ignored (only a take's first interruption is
// handled); a Pause waits for the stop under way, then pauses only a take that still records.

namespace vorna {

namespace {
constexpr const char* kRawCaptureStoppedStatus = "Raw capture stopped";
// Silence at the end of the microphone's file, in place of sound that never came, from which a
// take's end says that the sound was interrupted: less is the jitter of the sound's stamps.
constexpr double kSoundMissingAtEnd = 0.1;
}  // namespace

QCoro::Task<void> RecordingWorkspaceModel::pauseRecording() {
  QPointer<RecordingWorkspaceModel> guard(this);
  while (take_.isStopping()) {
    co_await qCoro(take_.stopEnded()).waitForFinished();
    if (!guard) co_return;
  }
  if (state_.recordingState != RecordingState::recording) co_return;
  recordingTimer_.reset();
  const std::optional<Uuid> take = closeOpenSegment();
  std::optional<RunningTake::Stop> stop = take_.beginStop();
  const CaptureStopResult stopped = co_await stopCapture();
  if (!guard) co_return;
  mutate(
      state_.timeline,
      [this](TimelineProject& timeline) {
        timeline.duration = state_.elapsedTime;
        timeline.updatedAt = Date::now();
      },
      &RecordingWorkspaceModel::timelineChanged);
  co_await endTakeWhereItsMediaEnd(take, stopped);
  if (!guard) co_return;
  setPlaybackTime(state_.timeline.duration);
  setIsPlaybackPlaying(false);
  applyTimelineComposition(playback_.playbackTime());
  setRecordingState(RecordingState::paused);
  stop.reset();  // the take has ended
  co_await previews_.refresh();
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
  // The take is ending already.
  if (take_.isStopping()) co_return;
  QPointer<RecordingWorkspaceModel> guard(this);
  recordingTimer_.reset();
  const std::optional<Uuid> take = closeOpenSegment();
  std::optional<RunningTake::Stop> stop = take_.beginStop();
  setPlaybackTime(state_.elapsedTime);
  setRecordingState(RecordingState::paused);
  if (slot) {
    previews_.showError(*slot, message);
    previews_.markUnavailable(*slot);
  }
  const CaptureStopResult stopped = co_await stopCapture();
  if (!guard) co_return;
  co_await endTakeWhereItsMediaEnd(take, stopped);
  if (!guard) co_return;
  stop.reset();  // the take has ended
  setCaptureStatus(std::string(slot ? kCaptureInterruptedPrefix : kAudioInterruptedPrefix) + message);
  co_await previews_.refresh();
  if (!guard) co_return;
  autosave(true);
  co_await autosaveFinished();
}

std::optional<Uuid> RecordingWorkspaceModel::closeOpenSegment() {
  if (state_.recordingState == RecordingState::recording) advanceTakeClock();
  auto& segments = state_.timeline.segments;
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (!it->isOpen()) continue;
    const auto index = static_cast<std::size_t>(std::distance(it, segments.rend()) - 1);
    const Uuid id = it->id;
    mutate(
        state_.timeline,
        [&](TimelineProject& timeline) {
          timeline.segments[index].endTime = state_.elapsedTime;
          timeline.updatedAt = Date::now();
        },
        &RecordingWorkspaceModel::timelineChanged);
    return id;
  }
  return std::nullopt;
}

QCoro::Task<void> RecordingWorkspaceModel::endTakeWhereItsMediaEnd(std::optional<Uuid> segmentID,
                                                                   CaptureStopResult stopped) {
  const bool failed = std::any_of(stopped.files.begin(), stopped.files.end(), [](const CaptureFileOutcome& file) {
    return file.status == WriterFinishStatus::failed;
  });
  if (!segmentID || !failed || !projectStore_) co_return;
  QPointer<RecordingWorkspaceModel> guard(this);
  const Uuid project = state_.projectMetadata.id;
  const std::vector<RecordingSegment> segments = state_.timeline.segments;
  const std::vector<std::string> paths = takeFilePaths(state_.rawAssets, state_.audioAssets, *segmentID);
  std::vector<TakeFileReading> readings;
  for (const std::string& path : paths) {
    readings.push_back(co_await playback_.readTakeFile(playback_.mediaFileURL(path)));
    if (!guard) co_return;
  }
  // A timeline changed meanwhile (another take, an edit) is left as the creator made it.
  if (state_.projectMetadata.id != project || state_.timeline.segments != segments) co_return;
  const PlayableTake playable = playableTake(paths, readings, takeSoundPaths(state_.audioAssets, *segmentID));

  // Only files that could not be read: nothing says that the take is shorter than it was.
  if (playable.length || !playable.keepsTake()) {
    setTimeline(timelineEndingSegmentWithItsMedia(state_.timeline, *segmentID, playable.length, Date::now()));
  }
  // The files stay where they are.
  RawRecordingAssets raw = state_.rawAssets;
  AudioRecordingAssets audio = state_.audioAssets;
  dropTakeRecords(raw, audio, *segmentID, playable);
  setRawAssets(std::move(raw));
  setAudioAssets(std::move(audio));
  clearStaleRawFilePaths();
  playback_.forgetMediaFileLocations();
  setElapsedTime(state_.timeline.duration);
  setPlaybackTime(state_.timeline.duration);
}

QCoro::Task<CaptureStopResult> RecordingWorkspaceModel::stopCapture() {
  QPointer<RecordingWorkspaceModel> guard(this);
  CaptureStopResult stopped;
  try {
    stopped = co_await managers_.captureManager.stopAll();
  } catch (...) {
    // The manager went with the model.
  }
  if (!guard) co_return stopped;
  recordTakeFrameCounts(stopped);
  for (const AudioRecordingAsset& asset : AudioRecordingAssets(state_.audioAssets)) loadAudioWaveform(asset, 1);
  setCaptureStatus(kRawCaptureStoppedStatus);
  // A file whose last sound never came ends with silence in its place: said, never hidden, as
  // an interruption during the take is.
  const bool soundMissing = std::any_of(stopped.files.begin(), stopped.files.end(), [](const CaptureFileOutcome& file) {
    return !file.slot && file.soundMissingAtEnd >= kSoundMissingAtEnd;
  });
  if (soundMissing) setCaptureStatus(std::string(kAudioInterruptedPrefix) + kAudioInterruptedMessage);
  autosave(isCaptureActive());
  co_await autosaveFinished();
  co_return stopped;
}

}  // namespace vorna
