/*
 * Turns clip and playing-flag changes into numbered requests to a worker and keeps the newest
 * picture that answers them. Time is an anchor pair, a timeline time and the clock reading it
 * belongs to, and each change of it goes through `send`, which raises the generation. Results come
 * back through `handle`, which ignores pictures of older generations and, once the newest list is
 * open, moves to the clip's time if needed.
 */
#include "ui/canvas/SourcePlaybackPlayer.hpp"

#include <cmath>

namespace vorna {

SourcePlaybackPlayer::SourcePlaybackPlayer(std::shared_ptr<const PlaybackClock> clock,
                                           std::function<void()> pictureChanged,
                                           std::shared_ptr<PlaybackFileProbes> probes,
                                           std::shared_ptr<SourcePlaybackWorkerSpares> spares,
                                           const std::vector<SourcePlaybackSegmentClip>& firstSegments)
    : clock_(std::move(clock)), pictureChanged_(std::move(pictureChanged)), spares_(std::move(spares)) {
  // The callback holds `this`, so it must not outlive the player; the destructor therefore gives
  // the worker away or destroys it.
  const auto deliver = [this](SourcePlaybackResult result) { handle(std::move(result)); };
  if (spares_) worker_ = spares_->take(deliver, firstSegments);
  if (!worker_) worker_ = std::make_unique<SourcePlaybackWorker>(clock_, deliver, std::move(probes));
}

SourcePlaybackPlayer::~SourcePlaybackPlayer() {
  if (spares_) {
    spares_->keep(std::move(worker_));
  } else {
    worker_.reset();
  }
}

void SourcePlaybackPlayer::update(const SourcePlaybackClip& clip, bool isPlaying) {
  const bool appears = !clip_;
  const bool clipChanged = appears || !(*clip_ == clip);
  const bool playingChanged = isPlaying_ != isPlaying;
  clip_ = clip;
  isPlaying_ = isPlaying;
  // Sent before the clip is configured, so the worker already has the ratio when the request for
  // the new clip reaches it.
  if (target_.recordedAspectRatio != clip.sourceAspectRatio) {
    target_.recordedAspectRatio = clip.sourceAspectRatio;
    worker_->setDrawTarget(target_);
  }
  // Configuring already follows the new playing flag, so a change of both is handled once.
  if (clipChanged) {
    configurePlayer();
  } else if (playingChanged) {
    updatePlayback();
  }
}

void SourcePlaybackPlayer::setDrawTarget(const PlaybackDrawTarget& target) {
  PlaybackDrawTarget next = target;
  // The recorded ratio belongs to the clip and is set by `update`; whatever the caller passes for
  // it is replaced.
  next.recordedAspectRatio = target_.recordedAspectRatio;
  if (next == target_) return;
  target_ = next;
  worker_->setDrawTarget(target_);
}

void SourcePlaybackPlayer::holdPicture(ExportSourceFrame picture) {
  // A nonzero answered generation also covers an answer that held no picture, so a held picture
  // cannot fill a span that is meant to be empty.
  if (picture_ || answeredGeneration_ != 0 || picture.image.isNull()) return;
  picture_ = std::move(picture);
  if (pictureChanged_) pictureChanged_();
}

double SourcePlaybackPlayer::currentTime() const {
  if (!isPlayerPlaying_) return anchorTime_;
  // With an anchor of 12.0 s taken at clock reading 100.0, a reading of 101.5 gives 13.5 s.
  return anchorTime_ + (clock_->nowSeconds() - anchorClock_);
}

bool SourcePlaybackPlayer::needsSeek() const {
  const double time = currentTime();
  return !std::isfinite(time) || !clip_ || std::abs(time - clip_->timelineTime) > driftLimit;
}

void SourcePlaybackPlayer::configurePlayer() {
  if (loadedSourceID_ == clip_->sourceID && loadedSegments_ == clip_->segments) {
    if (isPlaying_ && !needsSeek()) {
      updatePlayback();
    } else {
      seekToClipTime(clip_->timelineTime, isPlaying_);
    }
    return;
  }
  // Must come before the new list is stored: it stops the clock, so that the request sent below is
  // a paused one.
  pause();
  loadedSourceID_ = clip_->sourceID;
  loadedSegments_ = clip_->segments;
  ++listNumber_;
  isLoading_ = true;
  ++stats_.loads;
  worker_->load(listNumber_, loadedSegments_);
  // The list's first request goes with it: the clip's time, paused, which the thread answers
  // as soon as the list is open. Pictures of the list being replaced are no longer shown once
  // they arrive.
  anchorTime_ = clip_->timelineTime;
  anchorClock_ = clock_->nowSeconds();
  send();
}

void SourcePlaybackPlayer::updatePlayback() {
  if (!isPlaying_) {
    pause();
    // `pause` may just have sent a request of its own; this one overwrites it in the worker or
    // supersedes it by its generation.
    seekToClipTime(clip_->timelineTime, false);
  } else {
    play();
  }
}

void SourcePlaybackPlayer::seekToClipTime(double time, bool play) {
  anchorTime_ = time;
  anchorClock_ = clock_->nowSeconds();
  isPlayerPlaying_ = play;
  ++stats_.seeks;
  send();
}

void SourcePlaybackPlayer::play() {
  if (isPlayerPlaying_) return;
  anchorTime_ = currentTime();
  anchorClock_ = clock_->nowSeconds();
  isPlayerPlaying_ = true;
  ++stats_.plays;
  send();
}

void SourcePlaybackPlayer::pause() {
  if (!isPlayerPlaying_) return;
  // Read while the flag is still set; afterwards `currentTime` would return the old anchor and
  // lose the time played since.
  anchorTime_ = currentTime();
  isPlayerPlaying_ = false;
  ++stats_.pauses;
  send();
}

void SourcePlaybackPlayer::send() {
  // Raised before use, so the first request is number 1 and 0 can mean that nothing has been
  // answered.
  ++generation_;
  worker_->request({generation_, anchorTime_, isPlayerPlaying_, anchorClock_});
}

void SourcePlaybackPlayer::handle(SourcePlaybackResult result) {
  // An empty picture is stored too, which clears the canvas where no segment covers the time.
  if (result.hasPicture && result.pictureGeneration == generation_) {
    picture_ = std::move(result.picture);
    answeredGeneration_ = result.pictureGeneration;
    if (pictureChanged_) pictureChanged_();
  }
  if (isLoading_ && result.loadedList == listNumber_) {
    isLoading_ = false;
    // Paused where the newest request already asks: its answer is on its way. Playing starts
    // the clock now that the media is open.
    if (isPlaying_ || isPlayerPlaying_ || anchorTime_ != clip_->timelineTime)
      seekToClipTime(clip_->timelineTime, isPlaying_);
  }
}

}  // namespace vorna
