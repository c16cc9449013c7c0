#include "workspace/WorkspaceTake.hpp"

#include <qcoro/qcorofuture.h>

#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "capture/LivePictureMaker.hpp"
#include "concurrency/Promises.hpp"
#include "timeline/ActionNormalizer.hpp"
#include "workspace/CaptureAlert.hpp"
#include "workspace/LifetimeGuard.hpp"
#include "workspace/RecordingTakeStart.hpp"
#include "workspace/WorkspaceDerivedState.hpp"
#include "workspace/WorkspaceErrorText.hpp"
#include "workspace/WorkspaceRecovery.hpp"

// The beginning of every take: whether one may start, the permission gate, the countdown,
// the capture start with its rollback, and the take's clock.
//
// A start is one task on the main thread that nobody keeps; it waits at the microphone check,
// the countdown's seconds, the held microphone's first sound, the preview stop, the capture
// manager's start and the preview refresh of a rollback. Other main-thread work runs at each wait:
// `isPreparingRecording` and the `countdown` state keep a second start out, `closeWorkspace` cancels the start through
// `recordingStart_` (`cancelStartForClosing`), and a recorder that fails before the take records leaves its report
// there. After every wait the start checks that the owner still exists and was not closed.

namespace vorna {

namespace {

constexpr auto kCountdownStep = std::chrono::seconds(1);
// The longest a start waits for the held microphone's first sound: a microphone that gives
// none by then (suspended, or a slow sound server) is recorded as it comes.
constexpr auto kMicrophoneWarmUpLimit = std::chrono::seconds(2);
constexpr auto kRecordingTickInterval = std::chrono::milliseconds(100);
constexpr double kRecordingTick = 0.1;            // seconds added to the save accumulator per tick
constexpr double kOpeningActionTolerance = 1e-4;  // seconds
constexpr const char* kSourcesDidNotStartMessage = "Selected sources did not start.";

const char* captureActiveStatus(bool hasRaw, bool hasAudio) {
  if (hasRaw) return hasAudio ? "Raw and audio capture active" : "Raw capture active";
  return hasAudio ? "Audio capture active" : "No raw sources";
}

}  // namespace

WorkspaceTake::WorkspaceTake(TakeWorkspace& workspace, WorkspaceClock& clock, MicrophoneCaptureBackend& microphones)
    : workspace_(workspace), clock_(clock), microphone_(microphones, clock, *this) {}

WorkspaceTake::~WorkspaceTake() = default;

bool WorkspaceTake::canStartRecording() const {
  if (!workspace_.source(SourceID::source1).kind && !workspace_.source(SourceID::source2).kind) return false;
  if (workspace_.isPreparingRecording() || workspace_.isExporting() || workspace_.isPlaybackPlaying()) return false;
  // A take recorded while the recovery is unanswered would be lost to a Discard, and its saves
  // are held.
  if (workspace_.awaitsRecoveryAnswer()) return false;
  switch (workspace_.recordingState()) {
    case RecordingState::idle:
    case RecordingState::paused:
    case RecordingState::playback:
      return true;
    case RecordingState::countdown:
    case RecordingState::recording:
    case RecordingState::exporting:
    case RecordingState::recovery:
      return false;
  }
  return false;
}

bool WorkspaceTake::isRecording() const {
  return !workspace_.isExporting() && workspace_.recordingState() == RecordingState::recording;
}

bool WorkspaceTake::isTakeUnderWay() const {
  return recordingStart_ != nullptr || vorna::isCaptureActive(workspace_.recordingState()) || take_.isStopping() ||
         endsUnderWay_ > 0;
}

void WorkspaceTake::followStart() {
  const bool starting = recordingStart_ != nullptr && recordingStart_->isStarting();
  if (starting == isTakeStarting_) return;
  isTakeStarting_ = starting;
  emit isTakeStartingChanged();
}

std::string WorkspaceTake::elapsedTimeText() const { return minutesAndSecondsText(workspace_.currentTime()); }

QCoro::Task<void> WorkspaceTake::startRecording() {
  if (workspace_.isClosingWorkspace() || !canStartRecording()) co_return;
  const RecordingState previousState = workspace_.recordingState();
  const bool wasAtTimelineEnd = workspace_.isCursorAtTimelineEnd();
  auto start = std::make_shared<RecordingStart>();
  start->previousState = previousState;
  start->hasCountdown = workspace_.isRecordCountdownEnabled();
  recordingStart_ = start;
  // Whatever way the start ends, closing and a Pause may be waiting for it; and the take is
  // no longer starting.
  const auto followed = qScopeGuard([guard = QPointer<WorkspaceTake>(this)] {
    if (guard) guard->followStart();
  });
  const RecordingStart::EndGuard ended(start);
  QPointer<WorkspaceTake> guard(this);
  followStart();

  workspace_.setIsPreparingRecording(true);
  const bool allowed = co_await ensureCapturePermissions();
  if (!guard || start->cancelled) co_return;  // closing put back what the gate changed
  if (!allowed) {
    workspace_.setIsPreparingRecording(false);
    recordingStart_.reset();
    co_return;
  }
  workspace_.stopPlayback();
  if (start->hasCountdown) {
    workspace_.setIsPreparingRecording(false);
    co_await runRecordCountdown(start);
    if (!guard || start->cancelled) co_return;
    workspace_.setIsPreparingRecording(true);
  }
  start->phase = RecordingStart::Phase::microphone;
  followStart();
  co_await awaitMicrophoneSound(start);
  if (!guard || start->cancelled) co_return;
  co_await startCapture(start, previousState, wasAtTimelineEnd);
  if (!guard || start->cancelled) co_return;
  workspace_.setIsPreparingRecording(false);
  recordingStart_.reset();

  // A recorder that failed while the capture was starting ends the take now.
  if (start->pendingInterruption && workspace_.recordingState() == RecordingState::recording) {
    RecordingStart::Interruption pending = std::move(*start->pendingInterruption);
    co_await handleInterruption(pending.slot, std::move(pending.message));
  }
}

QCoro::Task<bool> WorkspaceTake::ensureCapturePermissions() {
  // The start under way when the gate began, if any: closing cancels that one.
  return workspace_.ensureCapturePermissions(
      [start = recordingStart_] { return start != nullptr && start->cancelled; });
}

QCoro::Task<void> WorkspaceTake::runRecordCountdown(std::shared_ptr<RecordingStart> start) {
  QPointer<WorkspaceTake> guard(this);
  start->phase = RecordingStart::Phase::countdown;
  followStart();
  workspace_.setRecordingState(RecordingState::countdown);
  workspace_.setCaptureStatus("Recording starts in 3");
  for (const int value : {3, 2, 1}) {
    workspace_.setRecordCountdownValue(value);
    workspace_.setCaptureStatus("Recording starts in " + std::to_string(value));
    QFuture<void> woke;
    {
      // Only the timer holds the promise: closing drops the timer, and the wait ends at once.
      auto wake = startedPromise<void>();
      woke = wake->future();
      start->countdownStep = clock_.startOneShot(*this, kCountdownStep, [wake] { wake->finish(); });
    }
    try {
      co_await settled(woke);
    } catch (...) {
      // Woken before the second passed: the start was cancelled.
    }
    if (!guard || start->cancelled) co_return;
    start->countdownStep.reset();
  }
  workspace_.setRecordCountdownValue(std::nullopt);
}

QCoro::Task<void> WorkspaceTake::awaitMicrophoneSound(std::shared_ptr<RecordingStart> start) {
  QPointer<WorkspaceTake> guard(this);
  QFuture<void> delivering = microphone_.delivering();
  if (delivering.isFinished()) co_return;
  QFuture<void> woke;
  {
    // Only the timer holds the promise: closing drops the timer, and the wait ends at once.
    auto wake = startedPromise<void>();
    woke = wake->future();
    start->countdownStep = clock_.startOneShot(*this, kMicrophoneWarmUpLimit, [wake] { wake->finish(); });
    // The sound came, or none will (the hold went): the wait ends.
    const auto finish = [waking = std::weak_ptr(wake)] {
      if (const auto promise = waking.lock()) promise->finish();
    };
    delivering.then(this, finish).onCanceled(this, finish);
  }
  try {
    co_await settled(woke);
  } catch (...) {
    // Woken before the sound came or the limit passed: the start was cancelled.
  }
  if (!guard || start->cancelled) co_return;
  start->countdownStep.reset();
}

QCoro::Task<void> WorkspaceTake::startCapture(std::shared_ptr<RecordingStart> start, RecordingState previousState,
                                              bool wasAtTimelineEnd) {
  QPointer<WorkspaceTake> guard(this);
  start->phase = RecordingStart::Phase::capture;
  co_await workspace_.stopCameraPreviews();
  if (!guard || start->cancelled) co_return;
  if (previousState != RecordingState::idle && previousState != RecordingState::paused &&
      previousState != RecordingState::playback) {
    co_return;
  }

  const TakeRollback saved = workspace_.rollbackPoint();
  const int selectedSlots = (saved.source1.kind ? 1 : 0) + (saved.source2.kind ? 1 : 0);

  // A project in idle that already holds takes (saved during a countdown) continues its
  // timeline: a fresh one would drop those takes at the next save.
  const bool holdsTakes = !saved.timeline.segments.empty() || !saved.rawAssets.empty() || !saved.audioAssets.empty();
  if (previousState == RecordingState::idle && !holdsTakes) {
    workspace_.startFreshTimeline();
  } else {
    // From idle the cursor counts as at the end: the composition on screen opens the take.
    const bool atEnd = wasAtTimelineEnd || previousState == RecordingState::idle;
    workspace_.prepareRecordingAtTimelineEnd(atEnd ? std::optional<CompositionState>(saved.compositionState)
                                                   : std::nullopt);
    openRecordingSegment();
    recordOpeningLayoutAction();
  }

  std::optional<Uuid> segmentID;
  if (!workspace_.timeline().segments.empty()) segmentID = workspace_.timeline().segments.back().id;
  workspace_.setCaptureStatus("Preparing capture");

  CaptureRecordingRequest request;
  request.source1 = workspace_.source(SourceID::source1);
  request.source2 = workspace_.source(SourceID::source2);
  request.audioInput = workspace_.selectedAudioInput();
  request.projectStore = workspace_.projectStore();
  request.segmentID = segmentID;
  // The lists from before the take too: a fresh take forgot them, but their files stay.
  request.rawAssets = saved.rawAssets;
  request.audioAssets = saved.audioAssets;
  request.onFrame = whileAlive(*this, [](WorkspaceTake& take, SourceID slot, const QImage& image) {
    take.workspace_.handleRecorderFrame(slot, image);
  });
  request.onInterruption = whileAlive(*this, [](WorkspaceTake& take, SourceID slot, const std::string& message) {
    take.handleCaptureInterruption(slot, message);  // runs on by itself
  });
  request.onAudioInterruption = whileAlive(*this, [](WorkspaceTake& take, const std::string& message) {
    take.handleAudioInterruption(message);  // runs on by itself
  });

  std::optional<CaptureRecordingResult> result;
  std::exception_ptr failure;
  // The files of the take start at this instant (the recorders hold their first picture or
  // write silence until their first capture arrives), so the take's clock counts from here.
  const WorkspaceClock::TimePoint requestedAt = clock_.now();
  try {
    result = co_await workspace_.captureManager().startRecording(std::move(request));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) co_return;

  const bool noRawStarted = !failure && selectedSlots > 0 && result->rawAssets.empty();
  if (failure || noRawStarted || start->cancelled) {
    // Every recorder goes, also a microphone that a start without raw sources left running.
    try {
      co_await workspace_.captureManager().stopAll();
    } catch (...) {
      // The manager went with the model.
    }
    if (!guard) co_return;
    start->pendingInterruption.reset();
    workspace_.setRecordingState(previousState);
    workspace_.rollBack(saved);
    // Cleared before the refresh, which runs in playback only on an editable timeline.
    workspace_.setIsPreparingRecording(false);
    if (start->cancelled) co_return;  // closing: no text, no previews
    const std::string message = failure ? workspaceErrorText(failure) : kSourcesDidNotStartMessage;
    workspace_.setCaptureStatus(std::string(failure ? kCaptureFailedPrefix : kCaptureUnavailablePrefix) + message);
    workspace_.markSourcesUnavailable(message);
    co_await workspace_.refreshPreviews();
    co_return;
  }

  workspace_.appendTakeAssets(result->rawAssets, result->audioAsset);
  workspace_.setCaptureStatus(captureActiveStatus(!result->rawAssets.empty(), result->audioAsset.has_value()));
  // No timeline from before the take may be put back over it.
  workspace_.clearUndoHistory();
  take_.start(requestedAt, workspace_.elapsedTime());
  workspace_.setRecordingState(RecordingState::recording);
  workspace_.setRecordCountdownValue(std::nullopt);
  startRecordingTimer();
  workspace_.autosave(true);
  // A Pause pressed while the take was starting ends it now, after this first save.
  start->isRecording = true;
  start->recorded->finish();
  followStart();
  // The start has ended once the record that offers the take for recovery is on disk. Only that
  // save is waited for: the take's own saves, every second, would keep the writer busy all
  // along on a slow disk, and the live controls stay closed until the start has ended.
  co_await workspace_.autosaveWritten();
}

void WorkspaceTake::openRecordingSegment() {
  const double start = workspace_.elapsedTime();
  workspace_.changeTimeline([start](TimelineProject& timeline) {
    // A segment left open (a restored take) ends where the timeline ends: the take never
    // records under an earlier take's id and file names.
    if (!timeline.segments.empty() && timeline.segments.back().isOpen()) {
      timeline.segments.back().endTime = timeline.duration;
    }
    timeline.segments.push_back(RecordingSegment{Uuid::random(), std::nullopt, start, std::nullopt, 0});
    timeline.updatedAt = Date::now();
  });
}

void WorkspaceTake::recordOpeningLayoutAction() {
  const double time = workspace_.elapsedTime();
  TimelineAction opening{Uuid::random(), time, TimelineActionType::layout(workspace_.compositionState())};
  workspace_.changeTimeline([&](TimelineProject& timeline) {
    const auto same = std::find_if(timeline.actions.begin(), timeline.actions.end(), [&](const TimelineAction& a) {
      return std::abs(a.timestamp - time) <= kOpeningActionTolerance &&
             a.type.kind() == TimelineActionType::Case::layout;
    });
    if (same != timeline.actions.end()) {
      *same = std::move(opening);
    } else {
      timeline.actions.push_back(std::move(opening));
    }
  });
  TimelineProject timeline = workspace_.timeline();
  timeline.actions = normalizedActions(timeline.actions, workspace_.projectMetadata().compositionState);
  timeline.updatedAt = Date::now();
  workspace_.setTimeline(std::move(timeline));
}

void WorkspaceTake::startRecordingTimer() {
  recordingTimer_.reset();
  workspace_.setFrameLossStatus({});
  // The timer belongs to the owner and never outlives it.
  recordingTimer_ = clock_.startRepeating(*this, kRecordingTickInterval, [this] { recordingTick(); });
}

void WorkspaceTake::recordingTick() {
  // Measured, not counted: a late tick (a save, a busy main thread) does not shift what is
  // recorded afterwards against the media.
  if (!advanceTakeClock()) workspace_.changeTakeTime(workspace_.elapsedTime() + kRecordingTick);
  showLiveFrameLoss();
  workspace_.takeTicked(kRecordingTick);  // saves with the recovery record once a second
}

bool WorkspaceTake::advanceTakeClock() {
  const std::optional<double> time = take_.timeAt(clock_.now());
  if (!time) return false;
  workspace_.changeTakeTime(*time);
  return true;
}

}  // namespace vorna
