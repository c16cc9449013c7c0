/*
 * Moves the timeline cursor against a clock and finds the recorded files to play at it. While
 * playing, the position is startTime_ plus the time since startedAt_; tick() computes it, shows it
 * and stops at the end. A seek, a scrub or news of the sound sets a new anchor. awaitSound holds
 * the cursor until soundHeard, soundUnavailable or a time limit lets it go. The clip queries share
 * a plan index that is built on first use and lasts until forgetMediaFileLocations.
 */
#include "workspace/WorkspacePlayback.hpp"

#include <QFuture>
#include <algorithm>
#include <cmath>

#include "concurrency/Promises.hpp"
#include "document/ProjectStorageManager.hpp"
#include "workspace/LifetimeGuard.hpp"
#include "workspace/PropertyNotification.hpp"
#include "workspace/WorkspaceErrorText.hpp"

namespace vorna {

namespace {

// 1/30 s, to the millisecond the timers keep.
constexpr std::chrono::milliseconds kTickInterval{33};

}  // namespace

WorkspacePlayback::WorkspacePlayback(PlaybackWorkspace& workspace, WorkspaceClock& clock,
                                     const ProjectStorageManager* projectStore)
    : workspace_(workspace), clock_(clock), projectStore_(projectStore) {}

WorkspacePlayback::~WorkspacePlayback() = default;

void WorkspacePlayback::setPlaybackTime(double value) {
  storeFiniteIfChanged(state_.playbackTime, value, [this] { emit playbackTimeChanged(); });
}
void WorkspacePlayback::setIsPlaybackPlaying(bool value) {
  storeIfChanged(state_.isPlaybackPlaying, value, [this] { emit isPlaybackPlayingChanged(); });
}

void WorkspacePlayback::togglePlayback() {
  // The negated comparison refuses a NaN duration too, not just zero.
  if (!workspace_.isTimelineEditable() || !(workspace_.timeline().duration > 0)) return;
  if (isPlaybackPlaying()) {
    stop();
    return;
  }
  // Play at the end starts over from zero; otherwise the first tick would stop at once.
  if (playbackTime() >= workspace_.timeline().duration) seek(0);
  start();
}

void WorkspacePlayback::start() {
  stop();
  forgetMediaFileLocations();
  // The clock starts before playback is announced: what follows the picture (the sound)
  // starts on its news and must not start before the picture's clock does.
  startTime_ = playbackTime();
  startedAt_ = clock_.now();
  setIsPlaybackPlaying(true);
  timer_ = clock_.startRepeating(*this, kTickInterval,
                                 whileAlive(*this, [](WorkspacePlayback& playback) { playback.tick(); }));
}

void WorkspacePlayback::stop() {
  timer_.reset();
  startedAt_.reset();
  awaitingSoundSince_.reset();
  startTime_ = playbackTime();
  setIsPlaybackPlaying(false);
}

void WorkspacePlayback::tick() {
  if (!startedAt_) return;
  if (awaitingSoundSince_) {
    if (clock_.now() - *awaitingSoundSince_ < kSoundWait) return;
    // No sound in time: the picture does not wait for it any longer.
    awaitingSoundSince_.reset();
    // The waiting time is left out: a cursor held at 4.0 s goes on from 4.0 s, not from 4.0 plus
    // the wait.
    startedAt_ = clock_.now();
  }
  const double duration = workspace_.timeline().duration;
  // Measured from the anchor, not summed per tick, so late or missed ticks cause no drift. With
  // startTime_ 2.0 and 0.5 s elapsed the cursor is at 2.5; with a duration of 2.3 it is held at
  // 2.3 and playback ends below.
  const double elapsed = std::chrono::duration<double>(clock_.now() - *startedAt_).count();
  setPlaybackTime(std::min(std::max(0.0, startTime_ + elapsed), duration));
  workspace_.applyTimelineComposition(playbackTime());
  if (playbackTime() >= workspace_.timeline().duration) {
    stop();
    workspace_.refreshPreviews();
  }
}

// Makes the present cursor the new origin, which also ends a wait for sound. Without it the next
// tick would count from the old anchor and undo a seek.
void WorkspacePlayback::anchorAtCursor() {
  if (!startedAt_) return;
  startTime_ = playbackTime();
  startedAt_ = clock_.now();
  awaitingSoundSince_.reset();
}

// The sound reaches the listener a while after the play (the sound server's latency): the
// picture waits for it, so that both set off together.
void WorkspacePlayback::awaitSound() {
  if (!startedAt_) return;
  // A repeated call re-anchors but keeps the first moment of waiting, so repeats cannot stretch
  // kSoundWait.
  if (!awaitingSoundSince_) {
    tick();  // the cursor as it stands now
    // That tick may have reached the end and stopped playback; then nothing is left to wait for.
    if (!startedAt_) return;
    awaitingSoundSince_ = clock_.now();
  }
  startTime_ = playbackTime();
  startedAt_ = clock_.now();
}

void WorkspacePlayback::soundHeard(double time) {
  if (!startedAt_ || !awaitingSoundSince_ || std::isnan(time)) return;
  awaitingSoundSince_.reset();
  // The sound's own position wins over the held cursor: held at 4.0 with sound at 4.2, the picture
  // jumps to 4.2.
  startTime_ = std::min(std::max(0.0, time), workspace_.timeline().duration);
  startedAt_ = clock_.now();
  tick();
}

void WorkspacePlayback::soundUnavailable() {
  if (!startedAt_ || !awaitingSoundSince_) return;
  awaitingSoundSince_.reset();
  startedAt_ = clock_.now();
}

void WorkspacePlayback::seek(double time) {
  // NaN is turned away before the clamp, because std::max(0.0, NaN) gives 0.0 and the cursor would
  // jump to the start.
  if (!workspace_.isTimelineEditable() || std::isnan(time)) return;
  setPlaybackTime(std::min(std::max(0.0, time), workspace_.timeline().duration));
  anchorAtCursor();
  workspace_.applyTimelineComposition(playbackTime());
  if (workspace_.isCursorAtTimelineEnd()) workspace_.refreshPreviews();
}

void WorkspacePlayback::scrub(double time) {
  if (workspace_.isExporting() || std::isnan(time)) return;
  const double clamped = std::min(std::max(0.0, time), workspace_.timeline().duration);
  // While paused, this does seek's work without its editable check or preview refresh; in states
  // other than paused and playback the call does nothing.
  if (workspace_.recordingState() == RecordingState::paused) {
    setPlaybackTime(clamped);
    anchorAtCursor();
    workspace_.applyTimelineComposition(playbackTime());
  } else if (workspace_.recordingState() == RecordingState::playback) {
    seek(clamped);
  }
}

std::optional<std::filesystem::path> WorkspacePlayback::mediaFileURL(std::string_view relativePath) const {
  if (projectStore_ == nullptr) return std::nullopt;
  return projectStore_->paths().resolve(relativePath);
}

// Each file is looked at once until the locations are forgotten (`forgetMediaFileLocations`).
std::optional<std::filesystem::path> WorkspacePlayback::locateMediaFile(std::string_view relativePath) const {
  const auto known = mediaFileLocations_.find(relativePath);
  if (known != mediaFileLocations_.end()) return known->second;
  std::optional<std::filesystem::path> url = mediaFileURL(relativePath);
  std::error_code error;
  // The error_code overload reports failure without throwing, and a path that cannot be examined
  // counts as missing.
  if (url && !std::filesystem::is_regular_file(*url, error)) url.reset();
  // Misses are remembered as well: a file that appears later is found only after
  // forgetMediaFileLocations.
  mediaFileLocations_.emplace(std::string(relativePath), url);
  return url;
}

void WorkspacePlayback::forgetMediaFileLocations() {
  mediaFileLocations_.clear();
  // Plans look files up through locateMediaFile, so they must go with the locations.
  plans_.reset();
}

const PlaybackPlanIndex& WorkspacePlayback::plans() const {
  if (!plans_) {
    plans_.emplace(PlaybackMedia{workspace_.timeline(), workspace_.rawAssets(), workspace_.audioAssets(),
                                 [this](std::string_view relativePath) { return locateMediaFile(relativePath); }});
  }
  return *plans_;
}

std::optional<SourcePlaybackClip> WorkspacePlayback::sourcePlaybackClip(SourceID slot) const {
  if (!workspace_.isTimelineEditable() || projectStore_ == nullptr) return std::nullopt;
  return plans().sourcePlaybackClip(slot, playbackTime());
}

std::vector<SourcePlaybackSegmentClip> WorkspacePlayback::sourcePlaybackPiecesAhead(SourceID slot) const {
  if (!workspace_.isCursorAtTimelineEnd() || projectStore_ == nullptr) return {};
  return plans().sourcePlaybackPieces(slot);
}

std::optional<AudioPlaybackClip> WorkspacePlayback::audioPlaybackClips() const {
  if (!workspace_.isTimelineEditable() || projectStore_ == nullptr || workspace_.audioAssets().empty()) {
    return std::nullopt;
  }
  std::optional<AudioPlaybackClip> clip = plans().audioPlaybackClip(playbackTime(), workspace_.isAudioMuted());
  // Empty while stopped; while playing, the picture's current anchor, which a seek moves, not the
  // moment playback began.
  if (clip) clip->playbackStartedAt = startedAt_;
  return clip;
}

std::optional<AudioPlaybackSegmentClip> WorkspacePlayback::audioPlaybackSegmentClip(
    const RecordingSegment& segment) const {
  if (projectStore_ == nullptr) return std::nullopt;
  return plans().audioPlaybackSegmentClip(segment);
}

// A probe that fails counts as no playable video, so the caller gets an answer instead of an
// exception.
QCoro::Task<bool> WorkspacePlayback::hasPlayableVideo(std::optional<std::filesystem::path> file) {
  QFuture<bool> answer = probes().hasPlayableVideo(std::move(file));
  try {
    co_return co_await settled(std::move(answer));
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<RecordedVideoCheck> WorkspacePlayback::checkRecordedVideo(std::optional<std::filesystem::path> file) {
  QFuture<RecordedVideoCheck> answer = probes().checkRecordedVideo(std::move(file));
  try {
    co_return co_await settled(std::move(answer));
  } catch (...) {
    co_return RecordedVideoCheck::unreadable;
  }
}

QCoro::Task<TakeFileReading> WorkspacePlayback::readTakeFile(std::optional<std::filesystem::path> file) {
  QFuture<TakeFileReading> answer = probes().readTakeFile(std::move(file));
  try {
    co_return co_await settled(std::move(answer));
  } catch (...) {
    // The failure is not reduced to a flag here: its text goes back inside the reading.
    co_return TakeFileReading::unreadable(workspaceErrorText(std::current_exception()));
  }
}

MediaProbeWorker& WorkspacePlayback::probes() {
  if (!probes_) probes_ = std::make_unique<MediaProbeWorker>();
  return *probes_;
}

}  // namespace vorna
