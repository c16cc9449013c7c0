#include <QPointer>
#include <algorithm>
#include <cmath>

#include "concurrency/Promises.hpp"
#include "workspace/LifetimeGuard.hpp"
#include "workspace/PlaybackPlans.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/WorkspaceErrorText.hpp"

// Playback of the recorded timeline, the plans the canvas and the timeline's audio play from,
// the shapes shown at the cursor, the waveforms of the microphone files and the check that a
// recorded video is usable.

namespace vorna {

namespace {

// 1/30 s, to the millisecond the timers keep.
constexpr std::chrono::milliseconds kPlaybackTickInterval{33};
// Between two attempts at a waveform, and how many attempts a file gets in all.
constexpr std::chrono::milliseconds kWaveformRetryDelay{160};
constexpr int kWaveformAttempts = 12;

}  // namespace

std::optional<std::filesystem::path> RecordingWorkspaceModel::mediaFileURL(std::string_view relativePath) const {
  if (!projectStore_) return std::nullopt;
  return projectStore_->paths().resolve(relativePath);
}

// Each file is looked at once until the locations are forgotten (`forgetMediaFileLocations`).
std::optional<std::filesystem::path> RecordingWorkspaceModel::locateMediaFile(std::string_view relativePath) const {
  const auto known = mediaFileLocations_.find(relativePath);
  if (known != mediaFileLocations_.end()) return known->second;
  std::optional<std::filesystem::path> url = mediaFileURL(relativePath);
  std::error_code error;
  if (url && !std::filesystem::is_regular_file(*url, error)) url.reset();
  mediaFileLocations_.emplace(std::string(relativePath), url);
  return url;
}

void RecordingWorkspaceModel::forgetMediaFileLocations() {
  mediaFileLocations_.clear();
  playbackPlans_.reset();
}

const PlaybackPlanIndex& RecordingWorkspaceModel::playbackPlans() const {
  if (!playbackPlans_) {
    playbackPlans_.emplace(
        PlaybackMedia{state_.timeline, state_.rawAssets, state_.audioAssets,
                      [this](std::string_view relativePath) { return locateMediaFile(relativePath); }});
  }
  return *playbackPlans_;
}

std::optional<SourcePlaybackClip> RecordingWorkspaceModel::sourcePlaybackClip(SourceID slot) const {
  if (!isTimelineEditable() || !projectStore_) return std::nullopt;
  return playbackPlans().sourcePlaybackClip(slot, state_.playbackTime);
}

std::vector<SourcePlaybackSegmentClip> RecordingWorkspaceModel::sourcePlaybackPiecesAhead(SourceID slot) const {
  if (!isCursorAtTimelineEnd() || !projectStore_) return {};
  return playbackPlans().sourcePlaybackPieces(slot);
}

bool RecordingWorkspaceModel::segmentContains(const RecordingSegment& segment, double time) const {
  return vorna::segmentContains(state_.timeline, segment, time);
}

std::vector<ShapeClip> RecordingWorkspaceModel::visibleShapes() const {
  return vorna::visibleShapes(state_.timeline, state_.selectedShapeID, currentTime());
}

std::optional<AudioPlaybackClip> RecordingWorkspaceModel::audioPlaybackClips() const {
  if (!isTimelineEditable() || !projectStore_ || state_.audioAssets.empty()) return std::nullopt;
  std::optional<AudioPlaybackClip> clip = playbackPlans().audioPlaybackClip(state_.playbackTime, state_.isAudioMuted);
  if (clip) clip->playbackStartedAt = playbackStartedAt_;
  return clip;
}

std::optional<AudioPlaybackSegmentClip> RecordingWorkspaceModel::audioPlaybackSegmentClip(
    const RecordingSegment& segment) const {
  if (!projectStore_) return std::nullopt;
  return playbackPlans().audioPlaybackSegmentClip(segment);
}

std::optional<double> RecordingWorkspaceModel::audioWaveformDuration(const Uuid& assetID) const {
  const auto asset = std::find_if(state_.audioAssets.begin(), state_.audioAssets.end(),
                                  [&](const AudioRecordingAsset& a) { return a.id == assetID; });
  if (asset != state_.audioAssets.end() && asset->duration) return asset->duration;
  const auto measured = state_.audioWaveformDurations.find(assetID);
  if (measured == state_.audioWaveformDurations.end()) return std::nullopt;
  return measured->second;
}

void RecordingWorkspaceModel::togglePlayback() {
  if (!isTimelineEditable() || !(state_.timeline.duration > 0)) return;
  if (state_.isPlaybackPlaying) {
    stopPlayback();
    return;
  }
  if (state_.playbackTime >= state_.timeline.duration) seek(0);
  startPlayback();
}

// Files removed while playback stood are left out from here on.
void RecordingWorkspaceModel::startPlayback() {
  stopPlayback();
  forgetMediaFileLocations();
  // The clock starts before playback is announced: what follows the picture (the sound)
  // starts on its news and must not start before the picture's clock does.
  playbackStartTime_ = state_.playbackTime;
  playbackStartedAt_ = services_.clock.now();
  setIsPlaybackPlaying(true);
  playbackTimer_ = services_.clock.startRepeating(
      *this, kPlaybackTickInterval, whileAlive(*this, [](RecordingWorkspaceModel& model) { model.playbackTick(); }));
}

// The cursor is measured from where playback started on the monotonic clock, never advanced
// by a fixed step: late ticks do not slow playback down, and a change of the system time
// never moves it.
void RecordingWorkspaceModel::playbackTick() {
  if (!playbackStartedAt_) return;
  if (awaitingSoundSince_) {
    if (services_.clock.now() - *awaitingSoundSince_ < kPlaybackSoundWait) return;
    // No sound in time: the picture does not wait for it any longer.
    awaitingSoundSince_.reset();
    playbackStartedAt_ = services_.clock.now();
  }
  const double elapsed = std::chrono::duration<double>(services_.clock.now() - *playbackStartedAt_).count();
  const double time = std::min(std::max(0.0, playbackStartTime_ + elapsed), state_.timeline.duration);
  setPlaybackTime(time);
  applyTimelineComposition(state_.playbackTime);
  if (state_.playbackTime >= state_.timeline.duration) {
    stopPlayback();
    startPreviewRefresh();
  }
}

// A running playback goes on from the new cursor: the ticks measure from there.
void RecordingWorkspaceModel::anchorPlaybackAtCursor() {
  if (!playbackStartedAt_) return;
  playbackStartTime_ = state_.playbackTime;
  playbackStartedAt_ = services_.clock.now();
  awaitingSoundSince_.reset();
}

// The sound reaches the listener a while after the play (the sound server's latency): the
// picture waits for it, so that both set off together.
void RecordingWorkspaceModel::awaitPlaybackSound() {
  if (!playbackStartedAt_) return;
  if (!awaitingSoundSince_) {
    playbackTick();  // the cursor as it stands now
    if (!playbackStartedAt_) return;
    awaitingSoundSince_ = services_.clock.now();
  }
  playbackStartTime_ = state_.playbackTime;
  playbackStartedAt_ = services_.clock.now();
}

void RecordingWorkspaceModel::playbackSoundHeard(double time) {
  if (!playbackStartedAt_ || !awaitingSoundSince_ || std::isnan(time)) return;
  awaitingSoundSince_.reset();
  playbackStartTime_ = std::min(std::max(0.0, time), state_.timeline.duration);
  playbackStartedAt_ = services_.clock.now();
  playbackTick();
}

void RecordingWorkspaceModel::playbackSoundUnavailable() {
  if (!playbackStartedAt_ || !awaitingSoundSince_) return;
  awaitingSoundSince_.reset();
  playbackStartedAt_ = services_.clock.now();
}

void RecordingWorkspaceModel::seek(double time) {
  if (!isTimelineEditable() || std::isnan(time)) return;
  setPlaybackTime(std::min(std::max(0.0, time), state_.timeline.duration));
  anchorPlaybackAtCursor();
  applyTimelineComposition(state_.playbackTime);
  if (isCursorAtTimelineEnd()) startPreviewRefresh();
}

void RecordingWorkspaceModel::scrub(double time) {
  if (export_.isExporting() || std::isnan(time)) return;
  const double clamped = std::min(std::max(0.0, time), state_.timeline.duration);
  if (state_.recordingState == RecordingState::paused) {
    setPlaybackTime(clamped);
    anchorPlaybackAtCursor();
    applyTimelineComposition(state_.playbackTime);
  } else if (state_.recordingState == RecordingState::playback) {
    seek(clamped);
  }
}

void RecordingWorkspaceModel::loadAudioWaveform(const AudioRecordingAsset& asset, int attempt) {
  const auto loaded = state_.audioWaveformSamples.find(asset.id);
  if (loaded != state_.audioWaveformSamples.end() && !loaded->second.empty()) return;
  if (audioWaveformTasks_.count(asset.id) != 0) return;
  if (!projectStore_) return;
  // This attempt takes the place of a retry still waiting for the same file.
  audioWaveformRetries_.erase(asset.id);
  auto task = std::make_shared<AudioWaveformTask>();
  audioWaveformTasks_[asset.id] = task;
  runAudioWaveformTask(asset, attempt, mediaFileURL(asset.relativePath), std::move(task));
}

// The task holds the model weakly; cancellation (by a reset to a new project) is looked at
// once the file has been read, and a cancelled task stores nothing.
QCoro::Task<void> RecordingWorkspaceModel::runAudioWaveformTask(AudioRecordingAsset asset, int attempt,
                                                                std::optional<std::filesystem::path> url,
                                                                std::shared_ptr<AudioWaveformTask> task) {
  QPointer<RecordingWorkspaceModel> guard(this);
  std::optional<AudioWaveform> waveform;
  try {
    waveform = co_await settled(mediaProbes().extractAudioWaveform(std::move(url)));
  } catch (...) {
    waveform.reset();
  }
  if (!guard || task->cancelled) co_return;
  audioWaveformTasks_.erase(asset.id);
  if (waveform && !waveform->samples.empty()) {
    mutate(
        state_.audioWaveformSamples,
        [&](AudioWaveformSamples& samples) { samples[asset.id] = std::move(waveform->samples); },
        &RecordingWorkspaceModel::audioWaveformSamplesChanged);
    mutate(
        state_.audioWaveformDurations,
        [&](AudioWaveformDurations& durations) { durations[asset.id] = waveform->seconds; },
        &RecordingWorkspaceModel::audioWaveformDurationsChanged);
    co_return;
  }
  if (state_.audioWaveformSamples.count(asset.id) != 0) {
    mutate(
        state_.audioWaveformSamples, [&](AudioWaveformSamples& samples) { samples.erase(asset.id); },
        &RecordingWorkspaceModel::audioWaveformSamplesChanged);
  }
  if (attempt >= kWaveformAttempts) co_return;
  audioWaveformRetries_[asset.id] = services_.clock.startOneShot(
      *this, kWaveformRetryDelay, whileAlive(*this, [asset, attempt](RecordingWorkspaceModel& model) {
        const AudioRecordingAsset retried = asset;
        model.audioWaveformRetries_.erase(retried.id);  // this timer's own handle: it has fired
        model.loadAudioWaveform(retried, attempt + 1);
      }));
}

QCoro::Task<bool> RecordingWorkspaceModel::hasPlayableVideo(std::optional<std::filesystem::path> file) {
  QFuture<bool> answer = mediaProbes().hasPlayableVideo(std::move(file));
  try {
    co_return co_await settled(std::move(answer));
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<RecordedVideoCheck> RecordingWorkspaceModel::checkRecordedVideo(std::optional<std::filesystem::path> file) {
  QFuture<RecordedVideoCheck> answer = mediaProbes().checkRecordedVideo(std::move(file));
  try {
    co_return co_await settled(std::move(answer));
  } catch (...) {
    co_return RecordedVideoCheck::unreadable;
  }
}

QCoro::Task<TakeFileReading> RecordingWorkspaceModel::readTakeFile(std::optional<std::filesystem::path> file) {
  QFuture<TakeFileReading> answer = mediaProbes().readTakeFile(std::move(file));
  try {
    co_return co_await settled(std::move(answer));
  } catch (...) {
    co_return TakeFileReading::unreadable(workspaceErrorText(std::current_exception()));
  }
}

MediaProbeWorker& RecordingWorkspaceModel::mediaProbes() {
  if (!mediaProbes_) mediaProbes_ = std::make_unique<MediaProbeWorker>();
  return *mediaProbes_;
}

void RecordingWorkspaceModel::startPreviewRefresh() {
  refreshPreviews();  // runs on by itself and holds the model weakly
}

}  // namespace vorna
