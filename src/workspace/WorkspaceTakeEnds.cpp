#include <qcoro/qcorofuture.h>

#include <QPointer>
#include <algorithm>
#include <utility>

#include "capture/CaptureRuntimeErrorMessage.hpp"
#include "workspace/CaptureAlert.hpp"
#include "workspace/InterruptedTake.hpp"
#include "workspace/RecordingTakeStart.hpp"
#include "workspace/WorkspaceDerivedState.hpp"
#include "workspace/WorkspaceRecovery.hpp"
#include "workspace/WorkspaceTake.hpp"

// The ends of a take: the user's pause, a slot's or the microphone's capture stopping by
// itself, and the take's part of closing the workspace; a quit ends it as the pause does.
// Each stops the recording timer, closes the take's segment at the take clock's time (not its
// last tick: the recorders write until they stop, and they stop right after), stops every
// recorder and leaves the take paused; the first three save. A take one of whose files could
// not be written to its end (a full disk) then ends where its media end. Closing's other
// steps, and their order, are the model's (RecordingWorkspaceModelClosing.cpp).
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

// Counts an end of the take as under way for as long as its task lives (`isTakeUnderWay`).
class WorkspaceTake::EndUnderWay {
 public:
  explicit EndUnderWay(WorkspaceTake& take) : take_(&take) { ++take.endsUnderWay_; }
  ~EndUnderWay() {
    if (take_) --take_->endsUnderWay_;
  }
  EndUnderWay(const EndUnderWay&) = delete;
  EndUnderWay& operator=(const EndUnderWay&) = delete;

 private:
  QPointer<WorkspaceTake> take_;
};

QCoro::Task<void> WorkspaceTake::pauseRecording() {
  QPointer<WorkspaceTake> guard(this);
  const EndUnderWay underWay(*this);
  // A take that is starting is ended as soon as it records; a start that ends without a take
  // leaves nothing to pause.
  if (const std::shared_ptr<RecordingStart> start = recordingStart_; start && start->isStarting()) {
    co_await qCoro(start->recorded->future()).waitForFinished();
    if (!guard) co_return;
  }
  while (take_.isStopping()) {
    co_await qCoro(take_.stopEnded()).waitForFinished();
    if (!guard) co_return;
  }
  if (workspace_.recordingState() != RecordingState::recording) co_return;
  recordingTimer_.reset();
  const std::optional<Uuid> take = closeOpenSegment();
  std::optional<RunningTake::Stop> stop = take_.beginStop();
  const CaptureStopResult stopped = co_await stopCapture();
  if (!guard) co_return;
  workspace_.changeTimeline([elapsed = workspace_.elapsedTime()](TimelineProject& timeline) {
    timeline.duration = elapsed;
    timeline.updatedAt = Date::now();
  });
  co_await endTakeWhereItsMediaEnd(take, stopped);
  if (!guard) co_return;
  workspace_.setPlaybackTime(workspace_.timeline().duration);
  workspace_.setIsPlaybackPlaying(false);
  workspace_.applyTimelineComposition(workspace_.playbackTime());
  workspace_.setRecordingState(RecordingState::paused);
  stop.reset();  // the take has ended
  co_await workspace_.refreshPreviews();
  if (!guard) co_return;
  workspace_.autosave(false);
  // The take has ended once its last save is on disk.
  co_await workspace_.autosaveFinished();
}

QCoro::Task<void> WorkspaceTake::handleCaptureInterruption(SourceID slot, std::string message) {
  co_await handleInterruption(slot, std::move(message));
}

QCoro::Task<void> WorkspaceTake::handleAudioInterruption(std::string message) {
  co_await handleInterruption(std::nullopt, std::move(message));
}

QCoro::Task<void> WorkspaceTake::handleInterruption(std::optional<SourceID> slot, std::string message) {
  const EndUnderWay underWay(*this);
  if (workspace_.recordingState() != RecordingState::recording) {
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
  QPointer<WorkspaceTake> guard(this);
  recordingTimer_.reset();
  const std::optional<Uuid> take = closeOpenSegment();
  std::optional<RunningTake::Stop> stop = take_.beginStop();
  workspace_.setPlaybackTime(workspace_.elapsedTime());
  workspace_.setRecordingState(RecordingState::paused);
  if (slot) workspace_.markSourceInterrupted(*slot, message);
  const CaptureStopResult stopped = co_await stopCapture();
  if (!guard) co_return;
  co_await endTakeWhereItsMediaEnd(take, stopped);
  if (!guard) co_return;
  stop.reset();  // the take has ended
  workspace_.setCaptureStatus(std::string(slot ? kCaptureInterruptedPrefix : kAudioInterruptedPrefix) + message);
  co_await workspace_.refreshPreviews();
  if (!guard) co_return;
  workspace_.autosave(true);
  co_await workspace_.autosaveFinished();
}

QCoro::Task<void> WorkspaceTake::endForQuit() {
  QPointer<WorkspaceTake> guard(this);
  // Nothing is recorded before the take is starting: such a start ends here.
  if (recordingStart_ && !recordingStart_->isStarting() && !recordingStart_->isRecording) {
    co_await cancelStartForClosing();
    if (!guard) co_return;
  }
  co_await pauseRecording();
  if (!guard) co_return;
  // Also after an end that was under way: its own last save may come after its preview
  // refresh, which the quit does not wait for.
  workspace_.autosave(vorna::isCaptureActive(workspace_.recordingState()));
  co_await workspace_.autosaveFinished();
}

QCoro::Task<void> WorkspaceTake::cancelStartForClosing() {
  const std::shared_ptr<RecordingStart> start = recordingStart_;
  if (!start) co_return;
  QPointer<WorkspaceTake> guard(this);
  start->cancelled = true;
  recordingStart_.reset();
  followStart();
  if (start->phase == RecordingStart::Phase::capture) {
    co_await qCoro(start->ended->future()).waitForFinished();
    if (!guard) co_return;
  }
  // What the start changed before it could roll back: the countdown, and the flag.
  start->countdownStep.reset();
  workspace_.setRecordCountdownValue(std::nullopt);
  if (workspace_.recordingState() == RecordingState::countdown) workspace_.setRecordingState(start->previousState);
  workspace_.setIsPreparingRecording(false);
}

QCoro::Task<void> WorkspaceTake::stopForClosing() {
  QPointer<WorkspaceTake> guard(this);
  // The take's stop lasts until its files are closed: a Pause meanwhile waits for it.
  std::optional<RunningTake::Stop> takeStop;
  std::optional<Uuid> take;
  if (workspace_.recordingState() == RecordingState::recording) {
    take = closeOpenSegment();
    takeStop = take_.beginStop();  // the take's clock stops
    workspace_.changeTimeline([elapsed = workspace_.elapsedTime()](TimelineProject& timeline) {
      timeline.duration = elapsed;
      timeline.updatedAt = Date::now();
    });
    workspace_.setPlaybackTime(workspace_.elapsedTime());
    workspace_.setRecordingState(RecordingState::paused);
  }

  CaptureStopResult stopped;
  try {
    stopped = co_await workspace_.captureManager().stopAll();
  } catch (...) {
    // The manager went with the model.
  }
  if (!guard) co_return;
  recordTakeFrameCounts(stopped);
  if (take) forgetFilesNeverMade(*take, stopped);
  workspace_.setCaptureStatus(kRawCaptureStoppedStatus);
  takeStop.reset();  // the take has ended
}

std::optional<Uuid> WorkspaceTake::closeOpenSegment() {
  if (workspace_.recordingState() == RecordingState::recording) advanceTakeClock();
  const auto& segments = workspace_.timeline().segments;
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (!it->isOpen()) continue;
    const auto index = static_cast<std::size_t>(std::distance(it, segments.rend()) - 1);
    const Uuid id = it->id;
    workspace_.changeTimeline([index, end = workspace_.elapsedTime()](TimelineProject& timeline) {
      timeline.segments[index].endTime = end;
      timeline.updatedAt = Date::now();
    });
    return id;
  }
  return std::nullopt;
}

QCoro::Task<void> WorkspaceTake::endTakeWhereItsMediaEnd(std::optional<Uuid> segmentID, CaptureStopResult stopped) {
  if (segmentID) forgetFilesNeverMade(*segmentID, stopped);
  const bool failed = std::any_of(stopped.files.begin(), stopped.files.end(), [](const CaptureFileOutcome& file) {
    return file.status == WriterFinishStatus::failed;
  });
  if (!segmentID || !failed || workspace_.projectStore() == nullptr) co_return;
  QPointer<WorkspaceTake> guard(this);
  const Uuid project = workspace_.projectMetadata().id;
  const std::vector<RecordingSegment> segments = workspace_.timeline().segments;
  const std::vector<std::string> paths = takeFilePaths(workspace_.rawAssets(), workspace_.audioAssets(), *segmentID);
  std::vector<TakeFileReading> readings;
  for (const std::string& path : paths) {
    readings.push_back(co_await workspace_.readTakeFile(path));
    if (!guard) co_return;
  }
  // A timeline changed meanwhile (another take, an edit) is left as the creator made it.
  if (workspace_.projectMetadata().id != project || workspace_.timeline().segments != segments) co_return;
  const PlayableTake playable = playableTake(paths, readings, takeSoundPaths(workspace_.audioAssets(), *segmentID));

  // Only files that could not be read: nothing says that the take is shorter than it was.
  if (playable.length || !playable.keepsTake()) {
    workspace_.setTimeline(
        timelineEndingSegmentWithItsMedia(workspace_.timeline(), *segmentID, playable.length, Date::now()));
  }
  // The files stay where they are.
  RawRecordingAssets raw = workspace_.rawAssets();
  AudioRecordingAssets audio = workspace_.audioAssets();
  dropTakeRecords(raw, audio, *segmentID, playable);
  workspace_.keepTakeRecords(std::move(raw), std::move(audio));
  workspace_.setElapsedTime(workspace_.timeline().duration);
  workspace_.setPlaybackTime(workspace_.timeline().duration);
}

void WorkspaceTake::forgetFilesNeverMade(const Uuid& segmentID, const CaptureStopResult& stopped) {
  const auto neverMade = [&](const std::optional<Uuid>& of, const std::string& path) {
    return of == segmentID &&
           std::any_of(stopped.files.begin(), stopped.files.end(), [&](const CaptureFileOutcome& file) {
             return file.status == WriterFinishStatus::noFile && file.relativePath == path;
           });
  };
  RawRecordingAssets raw = workspace_.rawAssets();
  AudioRecordingAssets audio = workspace_.audioAssets();
  const std::size_t forgotten =
      std::erase_if(raw,
                    [&](const RawRecordingAsset& asset) { return neverMade(asset.segmentID, asset.relativePath); }) +
      std::erase_if(audio,
                    [&](const AudioRecordingAsset& asset) { return neverMade(asset.segmentID, asset.relativePath); });
  if (forgotten > 0) workspace_.keepTakeRecords(std::move(raw), std::move(audio));
}

QCoro::Task<CaptureStopResult> WorkspaceTake::stopCapture() {
  QPointer<WorkspaceTake> guard(this);
  CaptureStopResult stopped;
  try {
    stopped = co_await workspace_.captureManager().stopAll();
  } catch (...) {
    // The manager went with the model.
  }
  if (!guard) co_return stopped;
  recordTakeFrameCounts(stopped);
  workspace_.loadAudioWaveforms();
  workspace_.setCaptureStatus(kRawCaptureStoppedStatus);
  // A file whose last sound never came ends with silence in its place: said, never hidden, as
  // an interruption during the take is.
  const bool soundMissing = std::any_of(stopped.files.begin(), stopped.files.end(), [](const CaptureFileOutcome& file) {
    return !file.slot && file.soundMissingAtEnd >= kSoundMissingAtEnd;
  });
  if (soundMissing) workspace_.setCaptureStatus(std::string(kAudioInterruptedPrefix) + kAudioInterruptedMessage);
  workspace_.autosave(vorna::isCaptureActive(workspace_.recordingState()));
  co_await workspace_.autosaveFinished();
  co_return stopped;
}

}  // namespace vorna
