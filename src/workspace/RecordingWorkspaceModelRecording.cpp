#include <qcoro/qcorofuture.h>

#include <QPointer>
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
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WorkspaceErrorText.hpp"
#include "workspace/WorkspaceRecovery.hpp"

// The beginning of every take: whether one may start, the permission gate, the countdown,
// the capture start with its rollback, and the take's clock.
//
// A start is one task on the main thread that nobody keeps; it waits at the microphone check,
// the countdown's seconds, the held microphone's first sound, the preview stop, the capture
// manager's start and the preview refresh of a rollback. Other main-thread work runs at each wait:
// `isPreparingRecording` and the `countdown` state keep a second start out, `closeWorkspace` cancels the start through
// `recordingStart_`, and a recorder that fails before the take records leaves its report
// there. After every wait the start checks that the model still exists and was not closed.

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

// What a failed capture start puts back, read when the capture start begins.
struct TakeRollback {
  double elapsedTime = 0;
  double playbackTime = 0;
  CompositionState compositionState;
  TimelineProject timeline;
  RawRecordingAssets rawAssets;
  AudioRecordingAssets audioAssets;
  SourceDefinition source1;
  SourceDefinition source2;
};

const char* captureActiveStatus(bool hasRaw, bool hasAudio) {
  if (hasRaw) return hasAudio ? "Raw and audio capture active" : "Raw capture active";
  return hasAudio ? "Audio capture active" : "No raw sources";
}

}  // namespace

bool RecordingWorkspaceModel::canStartRecording() const {
  if (!state_.source1.kind && !state_.source2.kind) return false;
  if (state_.isPreparingRecording || export_.isExporting() || playback_.isPlaybackPlaying()) return false;
  // A take recorded while the recovery is unanswered would be lost to a Discard, and its saves
  // are held.
  if (restore_.awaitsRecoveryAnswer()) return false;
  switch (state_.recordingState) {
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

bool RecordingWorkspaceModel::isRecording() const {
  return !export_.isExporting() && state_.recordingState == RecordingState::recording;
}

std::string RecordingWorkspaceModel::elapsedTimeText() const { return minutesAndSecondsText(currentTime()); }

QCoro::Task<void> RecordingWorkspaceModel::startRecording() {
  if (isClosingWorkspace_ || !canStartRecording()) co_return;
  const RecordingState previousState = state_.recordingState;
  const bool wasAtTimelineEnd = isCursorAtTimelineEnd();
  auto start = std::make_shared<RecordingStart>();
  start->previousState = previousState;
  recordingStart_ = start;
  // Whatever way the start ends, closing may be waiting for it.
  const RecordingStart::EndGuard ended(start);
  QPointer<RecordingWorkspaceModel> guard(this);

  setIsPreparingRecording(true);
  const bool allowed = co_await ensureCapturePermissions();
  if (!guard || start->cancelled) co_return;  // closing put back what the gate changed
  if (!allowed) {
    setIsPreparingRecording(false);
    recordingStart_.reset();
    co_return;
  }
  stopPlayback();
  if (state_.isRecordCountdownEnabled) {
    setIsPreparingRecording(false);
    co_await runRecordCountdown(start);
    if (!guard || start->cancelled) co_return;
    setIsPreparingRecording(true);
  }
  co_await awaitMicrophoneSound(start);
  if (!guard || start->cancelled) co_return;
  co_await startCapture(start, previousState, wasAtTimelineEnd);
  if (!guard || start->cancelled) co_return;
  setIsPreparingRecording(false);
  recordingStart_.reset();

  // A recorder that failed while the capture was starting ends the take now.
  if (start->pendingInterruption && state_.recordingState == RecordingState::recording) {
    RecordingStart::Interruption pending = std::move(*start->pendingInterruption);
    co_await handleInterruption(pending.slot, std::move(pending.message));
  }
}

QCoro::Task<bool> RecordingWorkspaceModel::ensureCapturePermissions() {
  // The start under way when the gate began, if any: closing cancels that one.
  return permissions_.ensureCapturePermissions(
      [start = recordingStart_] { return start != nullptr && start->cancelled; });
}

QCoro::Task<void> RecordingWorkspaceModel::runRecordCountdown(std::shared_ptr<RecordingStart> start) {
  QPointer<RecordingWorkspaceModel> guard(this);
  start->phase = RecordingStart::Phase::countdown;
  setRecordingState(RecordingState::countdown);
  setCaptureStatus("Recording starts in 3");
  for (const int value : {3, 2, 1}) {
    setRecordCountdownValue(value);
    setCaptureStatus("Recording starts in " + std::to_string(value));
    QFuture<void> woke;
    {
      // Only the timer holds the promise: closing drops the timer, and the wait ends at once.
      auto wake = startedPromise<void>();
      woke = wake->future();
      start->countdownStep = services_.clock.startOneShot(*this, kCountdownStep, [wake] { wake->finish(); });
    }
    try {
      co_await settled(woke);
    } catch (...) {
      // Woken before the second passed: the start was cancelled.
    }
    if (!guard || start->cancelled) co_return;
    start->countdownStep.reset();
  }
  setRecordCountdownValue(std::nullopt);
}

QCoro::Task<void> RecordingWorkspaceModel::awaitMicrophoneSound(std::shared_ptr<RecordingStart> start) {
  QPointer<RecordingWorkspaceModel> guard(this);
  QFuture<void> delivering = takeMicrophone_.delivering();
  if (delivering.isFinished()) co_return;
  QFuture<void> woke;
  {
    // Only the timer holds the promise: closing drops the timer, and the wait ends at once.
    auto wake = startedPromise<void>();
    woke = wake->future();
    start->countdownStep = services_.clock.startOneShot(*this, kMicrophoneWarmUpLimit, [wake] { wake->finish(); });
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

QCoro::Task<void> RecordingWorkspaceModel::startCapture(std::shared_ptr<RecordingStart> start,
                                                        RecordingState previousState, bool wasAtTimelineEnd) {
  QPointer<RecordingWorkspaceModel> guard(this);
  start->phase = RecordingStart::Phase::capture;
  co_await previews_.stopExcept(cameraSourceIDs(), true);
  if (!guard || start->cancelled) co_return;
  if (previousState != RecordingState::idle && previousState != RecordingState::paused &&
      previousState != RecordingState::playback) {
    co_return;
  }

  const TakeRollback saved{state_.elapsedTime, playback_.playbackTime(), state_.compositionState, state_.timeline,
                           state_.rawAssets,   state_.audioAssets,       state_.source1,          state_.source2};
  const int selectedSlots = (state_.source1.kind ? 1 : 0) + (state_.source2.kind ? 1 : 0);

  // A project in idle that already holds takes (saved during a countdown) continues its
  // timeline: a fresh one would drop those takes at the next save.
  const bool holdsTakes = !state_.timeline.segments.empty() || !state_.rawAssets.empty() || !state_.audioAssets.empty();
  if (previousState == RecordingState::idle && !holdsTakes) {
    setElapsedTime(0);
    setPlaybackTime(0);
    setIsPlaybackPlaying(false);
    setSelectedActionID(std::nullopt);
    setSelectedActionBlockID(std::nullopt);
    setSelectedShapeID(std::nullopt);
    setSelectedSegmentID(std::nullopt);
    setSelectedSegmentIDs({});
    setEditRangeStart(std::nullopt);
    setEditRangeEnd(std::nullopt);
    editing_.forgetHistory();
    setRawAssets({});
    setAudioAssets({});
    setAudioWaveformSamples({});
    setAudioWaveformDurations({});
    for (auto& [id, task] : audioWaveformTasks_) task->cancelled = true;
    audioWaveformTasks_.clear();
    audioWaveformRetries_.clear();
    for (SourceDefinition* source : {&state_.source1, &state_.source2}) {
      if (!source->rawFilePath) continue;
      mutate(
          *source, [](SourceDefinition& s) { s.rawFilePath.reset(); },
          source == &state_.source1 ? &RecordingWorkspaceModel::source1Changed
                                    : &RecordingWorkspaceModel::source2Changed);
    }
    TimelineProject fresh;
    fresh.id = state_.projectMetadata.id;
    fresh.createdAt = Date::now();
    fresh.updatedAt = fresh.createdAt;
    fresh.actions.push_back(TimelineAction{Uuid::random(), 0, TimelineActionType::layout(state_.compositionState)});
    fresh.segments.push_back(RecordingSegment{Uuid::random(), std::nullopt, 0, std::nullopt, 0});
    fresh.shapeClips = saved.timeline.shapeClips;
    setTimeline(std::move(fresh));
  } else {
    // From idle the cursor counts as at the end: the composition on screen opens the take.
    const bool atEnd = wasAtTimelineEnd || previousState == RecordingState::idle;
    prepareRecordingAtTimelineEnd(atEnd ? std::optional<CompositionState>(saved.compositionState) : std::nullopt);
    openRecordingSegment();
    recordOpeningLayoutAction();
  }

  std::optional<Uuid> segmentID;
  if (!state_.timeline.segments.empty()) segmentID = state_.timeline.segments.back().id;
  setCaptureStatus("Preparing capture");

  CaptureRecordingRequest request;
  request.source1 = state_.source1;
  request.source2 = state_.source2;
  request.audioInput = state_.selectedAudioInput;
  request.projectStore = projectStore_.get();
  request.segmentID = segmentID;
  // The lists from before the take too: a fresh take forgot them, but their files stay.
  request.rawAssets = saved.rawAssets;
  request.audioAssets = saved.audioAssets;
  request.onFrame = whileAlive(*this, [](RecordingWorkspaceModel& model, SourceID slot, const QImage& image) {
    model.handleRecorderFrame(slot, image);
  });
  request.onInterruption =
      whileAlive(*this, [](RecordingWorkspaceModel& model, SourceID slot, const std::string& message) {
        model.handleCaptureInterruption(slot, message);  // runs on by itself
      });
  request.onAudioInterruption = whileAlive(*this, [](RecordingWorkspaceModel& model, const std::string& message) {
    model.handleAudioInterruption(message);  // runs on by itself
  });

  std::optional<CaptureRecordingResult> result;
  std::exception_ptr failure;
  // The files of the take start at this instant (the recorders hold their first picture or
  // write silence until their first capture arrives), so the take's clock counts from here.
  const WorkspaceClock::TimePoint requestedAt = services_.clock.now();
  try {
    result = co_await managers_.captureManager.startRecording(std::move(request));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) co_return;

  const bool noRawStarted = !failure && selectedSlots > 0 && result->rawAssets.empty();
  if (failure || noRawStarted || start->cancelled) {
    // Every recorder goes, also a microphone that a start without raw sources left running.
    try {
      co_await managers_.captureManager.stopAll();
    } catch (...) {
      // The manager went with the model.
    }
    if (!guard) co_return;
    start->pendingInterruption.reset();
    setRecordingState(previousState);
    setElapsedTime(saved.elapsedTime);
    setPlaybackTime(saved.playbackTime);
    setCompositionState(saved.compositionState);
    setTimeline(saved.timeline);
    setRawAssets(saved.rawAssets);
    setAudioAssets(saved.audioAssets);
    setSource1(saved.source1);
    setSource2(saved.source2);
    // Cleared before the refresh, which runs in playback only on an editable timeline.
    setIsPreparingRecording(false);
    if (start->cancelled) co_return;  // closing: no text, no previews
    const std::string message = failure ? workspaceErrorText(failure) : kSourcesDidNotStartMessage;
    setCaptureStatus(std::string(failure ? kCaptureFailedPrefix : kCaptureUnavailablePrefix) + message);
    markSourcesUnavailable(message);
    co_await previews_.refresh();
    co_return;
  }

  appendRawAssets(result->rawAssets);
  if (result->audioAsset) {
    mutate(
        state_.audioAssets, [&](AudioRecordingAssets& assets) { assets.push_back(*result->audioAsset); },
        &RecordingWorkspaceModel::audioAssetsChanged);
  }
  setCaptureStatus(captureActiveStatus(!result->rawAssets.empty(), result->audioAsset.has_value()));
  // No timeline from before the take may be put back over it.
  editing_.forgetHistory();
  take_.start(requestedAt, state_.elapsedTime);
  setRecordingState(RecordingState::recording);
  setRecordCountdownValue(std::nullopt);
  startRecordingTimer();
  autosave(true);
  // The start has ended once the record that offers the take for recovery is on disk. Only that
  // save is waited for: the take's own saves, every second, would keep the writer busy all
  // along on a slow disk, and the live controls stay closed until the start has ended.
  co_await autosaveWritten();
}

void RecordingWorkspaceModel::prepareRecordingAtTimelineEnd(std::optional<CompositionState> composition) {
  const double end = state_.timeline.duration;
  setElapsedTime(end);
  setPlaybackTime(end);
  setCompositionState(composition ? std::move(*composition) : timelineCompositionAt(state_.timeline, end));
  setEditRangeStart(std::nullopt);
  setEditRangeEnd(std::nullopt);
  setSelectedActionID(std::nullopt);
  setSelectedSegmentID(std::nullopt);
  setSelectedSegmentIDs({});
}

void RecordingWorkspaceModel::openRecordingSegment() {
  mutate(
      state_.timeline,
      [&](TimelineProject& timeline) {
        // A segment left open (a restored take) ends where the timeline ends: the take never
        // records under an earlier take's id and file names.
        if (!timeline.segments.empty() && timeline.segments.back().isOpen()) {
          timeline.segments.back().endTime = timeline.duration;
        }
        timeline.segments.push_back(
            RecordingSegment{Uuid::random(), std::nullopt, state_.elapsedTime, std::nullopt, 0});
        timeline.updatedAt = Date::now();
      },
      &RecordingWorkspaceModel::timelineChanged);
}

void RecordingWorkspaceModel::recordOpeningLayoutAction() {
  const double time = state_.elapsedTime;
  TimelineAction opening{Uuid::random(), time, TimelineActionType::layout(state_.compositionState)};
  mutate(
      state_.timeline,
      [&](TimelineProject& timeline) {
        const auto same = std::find_if(timeline.actions.begin(), timeline.actions.end(), [&](const TimelineAction& a) {
          return std::abs(a.timestamp - time) <= kOpeningActionTolerance &&
                 a.type.kind() == TimelineActionType::Case::layout;
        });
        if (same != timeline.actions.end()) {
          *same = std::move(opening);
        } else {
          timeline.actions.push_back(std::move(opening));
        }
      },
      &RecordingWorkspaceModel::timelineChanged);
  TimelineProject timeline = state_.timeline;
  timeline.actions = normalizedActions(timeline.actions, state_.projectMetadata.compositionState);
  timeline.updatedAt = Date::now();
  setTimeline(std::move(timeline));
}

void RecordingWorkspaceModel::appendRawAssets(std::vector<RawRecordingAsset> assets) {
  for (RawRecordingAsset& asset : assets) {
    const auto frame = previews_.sourcePreviewFrames().find(asset.sourceID);
    if (frame == previews_.sourcePreviewFrames().end()) continue;
    const QImage& image = frame->second.image;
    const QSize captured = livePictureSourceSize(image);
    asset.sourceAspectRatio =
        static_cast<double>(captured.width()) / std::max(static_cast<double>(captured.height()), 1.0);
  }
  mutate(
      state_.rawAssets, [&](RawRecordingAssets& stored) { stored.insert(stored.end(), assets.begin(), assets.end()); },
      &RecordingWorkspaceModel::rawAssetsChanged);
  for (const RawRecordingAsset& asset : assets) {
    const bool second = asset.sourceID == SourceID::source2;
    mutate(
        second ? state_.source2 : state_.source1,
        [&](SourceDefinition& source) { source.rawFilePath = asset.relativePath; },
        second ? &RecordingWorkspaceModel::source2Changed : &RecordingWorkspaceModel::source1Changed);
  }
}

void RecordingWorkspaceModel::markSourcesUnavailable(const std::string& message) {
  markSourcesUnavailable({SourceKind::displayCapture, SourceKind::windowCapture, SourceKind::cameraCapture}, message);
}

void RecordingWorkspaceModel::markSourcesUnavailable(const std::vector<SourceKind>& kinds, const std::string& message) {
  for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
    const std::optional<SourceKind> kind = binding(slot).kind;
    if (!kind || std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) continue;
    previews_.markUnavailable(slot);
    previews_.showError(slot, message);
  }
}

void RecordingWorkspaceModel::startRecordingTimer() {
  recordingTimer_.reset();
  setFrameLossStatus({});
  // The timer belongs to the model and never outlives it.
  recordingTimer_ = services_.clock.startRepeating(*this, kRecordingTickInterval, [this] { recordingTick(); });
}

void RecordingWorkspaceModel::recordingTick() {
  // Measured, not counted: a late tick (a save, a busy main thread) does not shift what is
  // recorded afterwards against the media.
  if (!advanceTakeClock()) setTakeTime(state_.elapsedTime + kRecordingTick);
  showLiveFrameLoss();
  restore_.takeTicked(kRecordingTick);  // saves with the recovery record once a second
}

bool RecordingWorkspaceModel::advanceTakeClock() {
  const std::optional<double> time = take_.timeAt(services_.clock.now());
  if (!time) return false;
  setTakeTime(*time);
  return true;
}

void RecordingWorkspaceModel::setTakeTime(double elapsed) {
  mutate(
      state_.elapsedTime, [elapsed](double& stored) { stored = elapsed; },
      &RecordingWorkspaceModel::elapsedTimeChanged);
  mutate(
      state_.timeline,
      [elapsed](TimelineProject& timeline) {
        timeline.duration = elapsed;
        timeline.updatedAt = Date::now();
      },
      &RecordingWorkspaceModel::timelineChanged);
}

}  // namespace vorna
