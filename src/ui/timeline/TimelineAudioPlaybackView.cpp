#include "ui/timeline/TimelineAudioPlaybackView.hpp"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QPromise>
#include <atomic>
#include <cmath>

#include "concurrency/Promises.hpp"
#include "timeline/AudioGainEnvelope.hpp"
#include "ui/timeline/TimelineAudioComposition.hpp"

namespace vorna {

// One composition build in flight, shared by the view and the build's task. `cancelled` is
// read by the checking thread between files; the rest belongs to the main thread, except
// `composition`, which the checking thread changes while an attempt runs and the main thread
// reads only after it has finished.
struct TimelineAudioPlaybackView::Build {
  explicit Build(const std::vector<AudioPlaybackSegmentClip>& pieces) : segments(pieces), composition(pieces) {}

  std::vector<AudioPlaybackSegmentClip> segments;
  double timelineTime = 0;
  bool isPlaying = false;
  bool isMuted = false;
  TimelineAudioCompositionBuild composition;
  std::atomic<bool> cancelled{false};
  // The wait between two attempts: finished by its timer, or at once by a cancel.
  std::shared_ptr<QPromise<void>> wake;
  std::unique_ptr<WorkspaceTimer> timer;

  void cancel() {
    cancelled.store(true);
    timer.reset();
    if (wake) wake->finish();
  }
};

TimelineAudioPlaybackView::TimelineAudioPlaybackView(WorkspaceClock& clock, TimelineAudioOutput::Settings output,
                                                     QObject* parent)
    : QObject(parent), clock_(clock), player_(std::move(output)) {
  player_.setSoundStartListener([this](const TimelineAudioOutput::SoundStart& start) { soundStarted(start); });
}

TimelineAudioPlaybackView::~TimelineAudioPlaybackView() { stopPlayback(); }

void TimelineAudioPlaybackView::update(const AudioPlaybackClip& clip, bool isPlaying) {
  const bool first = !configured_;
  const bool clipChanged = first || clip != clip_;
  const bool playingChanged = !first && isPlaying != isPlaying_;
  configured_ = true;
  clip_ = clip;
  isPlaying_ = isPlaying;
  // Taken before the play is posted: its run is the first that counts.
  const bool awaits = playingChanged && isPlaying && !clip.isMuted;
  if (playingChanged) awaitedFrom_.reset();
  if (awaits) awaitedFrom_ = player_.lastCommand() + 1;
  if (clipChanged) configurePlayer();
  if (playingChanged) applyPlaybackState();
  // Told last: the clock's answer may come back here with a new clip.
  if (awaits && reports_.awaited) reports_.awaited();
}

void TimelineAudioPlaybackView::soundStarted(const TimelineAudioOutput::SoundStart& start) {
  if (!awaitedFrom_ || start.command < *awaitedFrom_) return;
  awaitedFrom_.reset();
  if (!start.heard) {
    if (reports_.unavailable) reports_.unavailable();
    return;
  }
  // The report waited in the event queue: the sound has moved on since.
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start.at;
  if (reports_.heard) reports_.heard(start.time + since.count());
}

void TimelineAudioPlaybackView::configurePlayer() {
  // Pieces equal to those being built (or installed) need no build: comparing with the
  // installed ones would restart a build in flight at every tick.
  const bool segmentsUnchanged = clip_.segments == requestedSegments_;
  const bool volumesUnchanged = clip_.volumeBlocks == loadedVolumeBlocks_;
  player_.setMuted(clip_.isMuted);

  if (!segmentsUnchanged) {
    player_.pause();
    requestedSegments_ = clip_.segments;
    loadedVolumeBlocks_ = clip_.volumeBlocks;
    if (configurationTask_) configurationTask_->cancel();
    auto build = std::make_shared<Build>(clip_.segments);
    build->timelineTime = clip_.timelineTime;
    build->isPlaying = isPlaying_;
    build->isMuted = clip_.isMuted;
    configurationTask_ = build;
    ++builds_;
    runBuild(QPointer(this), std::move(build));
    return;
  }

  if (!volumesUnchanged) {
    loadedVolumeBlocks_ = clip_.volumeBlocks;
    if (player_.hasItem()) player_.setGain(AudioGainEnvelope::fromVolumeBlocks(loadedVolumeBlocks_));
  }
  // While a build runs the previous item waits, paused, for the new one.
  if (configurationTask_) return;
  if (isPlaying_ && !needsResync()) {
    applyPlaybackState();
  } else {
    seekPlayer(clip_.timelineTime, isPlaying_);
  }
}

void TimelineAudioPlaybackView::applyPlaybackState() {
  player_.setMuted(clip_.isMuted);
  if (configurationTask_) {
    player_.pause();
    return;
  }
  if (isPlaying_) {
    if (clip_.isMuted) {
      player_.pause();
    } else {
      // The playback clock set off before the play reached this view; a start longer ago than
      // the drift limit is left to the drift seek.
      auto late = clip_.playbackStartedAt ? clock_.now() - *clip_.playbackStartedAt
                                          : std::chrono::steady_clock::duration::zero();
      if (late > std::chrono::duration<double>(kResyncThreshold)) late = {};
      player_.play(std::chrono::duration_cast<std::chrono::steady_clock::duration>(late));
    }
  } else {
    player_.pause();
    seekPlayer(clip_.timelineTime, false);
  }
}

bool TimelineAudioPlaybackView::needsResync() const {
  const double current = player_.currentTime();
  if (!std::isfinite(current)) return true;
  return std::abs(current - clip_.timelineTime) > kResyncThreshold;
}

void TimelineAudioPlaybackView::seekPlayer(double time, bool thenPlay) { player_.seek(time, thenPlay); }

void TimelineAudioPlaybackView::stopPlayback() {
  if (configurationTask_) {
    configurationTask_->cancel();
    configurationTask_.reset();
  }
  player_.pause();
}

int TimelineAudioPlaybackView::buildAttemptCount() const {
  return configurationTask_ ? configurationTask_->composition.attemptCount() : 0;
}

int TimelineAudioPlaybackView::fileCheckCount() const {
  std::lock_guard guard(checks_->lock);
  int total = 0;
  for (const auto& [file, count] : checks_->perFile) total += count;
  return total;
}

int TimelineAudioPlaybackView::fileCheckCount(const std::filesystem::path& file) const {
  std::lock_guard guard(checks_->lock);
  const auto found = checks_->perFile.find(file);
  return found == checks_->perFile.end() ? 0 : found->second;
}

QCoro::Task<void> TimelineAudioPlaybackView::runBuild(QPointer<TimelineAudioPlaybackView> self,
                                                      std::shared_ptr<Build> build) {
  const std::shared_ptr<CheckCounts> counts = self->checks_;
  const auto check = [counts](const ExportAudioClip& piece) {
    {
      std::lock_guard guard(counts->lock);
      ++counts->perFile[piece.url];
    }
    return checkAudioPiece(piece);
  };
  while (true) {
    QFuture<void> attempt = self->checker_.run([build, check] { build->composition.attempt(check, build->cancelled); });
    co_await qCoro(attempt).waitForFinished();
    if (!self || build->cancelled.load()) co_return;
    if (build->composition.isComplete() || build->composition.attemptCount() >= kMaximumAttempts) break;

    auto wake = startedPromise<void>();
    build->wake = wake;
    build->timer = self->clock_.startOneShot(*self, kRetryDelay, [wake] { wake->finish(); });
    co_await qCoro(wake->future()).waitForFinished();
    if (!self || build->cancelled.load()) co_return;
    build->timer.reset();
    build->wake.reset();
  }
  self->install(*build);
}

void TimelineAudioPlaybackView::install(const Build& build) {
  // An older build whose pieces are no longer the requested ones installs nothing.
  if (build.segments != requestedSegments_) return;
  if (configurationTask_.get() == &build) configurationTask_.reset();
  loadedSegments_ = build.segments;
  auto item = std::make_shared<const TimelineAudioComposition>(build.composition.composition());
  // The blocks of now: a volume change during the build has no item of its own to go to.
  player_.replaceItem(std::move(item), AudioGainEnvelope::fromVolumeBlocks(loadedVolumeBlocks_));
  ++installs_;
  seekPlayer(build.timelineTime, build.isPlaying && !build.isMuted);
}

}  // namespace vorna
