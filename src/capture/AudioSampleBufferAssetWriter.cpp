#include "capture/AudioSampleBufferAssetWriter.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "capture/RecordingMediaSettings.hpp"
#include "media/AudioFileWriter.hpp"
#include "media/MediaClock.hpp"
#include "media/MediaError.hpp"

namespace vorna {

namespace {

// Frames `from` .. `from + count` of `samples`, as a run of its own stamped `timestamp`.
AudioSamples sliceOf(const AudioSamples& samples, std::int64_t from, std::int64_t count, std::int64_t timestamp) {
  if (from == 0 && count == samples.frameCount()) return samples;
  AudioSamples slice(samples.format(), static_cast<int>(count), timestamp);
  const bool planar = samples.format().sampleFormat == SampleFormat::f32Planar;
  const std::size_t frameBytes = static_cast<std::size_t>(bytesPerSample(samples.format().sampleFormat)) *
                                 static_cast<std::size_t>(planar ? 1 : samples.format().channels);
  for (int p = 0; p < samples.planeCount(); ++p) {
    std::memcpy(slice.plane(p), samples.plane(p) + static_cast<std::size_t>(from) * frameBytes,
                static_cast<std::size_t>(count) * frameBytes);
  }
  return slice;
}

}  // namespace

AudioSampleBufferAssetWriter::AudioSampleBufferAssetWriter(std::filesystem::path outputPath, FailureHandler onFailure,
                                                           std::shared_ptr<const TakeTimeline> take)
    : outputPath_(std::move(outputPath)),
      onFailure_(std::move(onFailure)),
      take_(std::move(take)),
      result_(done_.get_future().share()) {}

AudioSampleBufferAssetWriter::~AudioSampleBufferAssetWriter() { finish(); }

void AudioSampleBufferAssetWriter::append(const AudioSamples& samples) {
  std::string cause;
  {
    std::lock_guard guard(lock_);
    if (isFinishing_ || !samples.isValid()) return;
    // A run taken up the moment the writer was done with the one before waited while that one
    // was written (the capture thread writes): it came no later than that one did.
    const std::int64_t entered = MediaClock::nowMicroseconds();
    if (entered - lastDone_ > kBackToBackMicroseconds) cameAt_ = entered;
    struct MarkDone {
      std::int64_t& at;
      ~MarkDone() { at = MediaClock::nowMicroseconds(); }
    } markDone{lastDone_};
    try {
      if (!file_) {
        file_ = std::make_unique<AudioFileWriter>(MuxerSettings{.path = outputPath_,
                                                                .container = containerName(AssetFileType::appleM4A),
                                                                .replaceExisting = false,
                                                                .fragmented = true,
                                                                .fragmentDuration = kFragmentDuration},
                                                  recordingAudioSettings());
        firstTimestamp_ = take_ ? take_->start() : samples.timestamp();
        placement_.emplace(*firstTimestamp_, samples.format().sampleRate);
        format_ = samples.format();
      }
      if (!stretchRuns_.empty() || placement_->opensStretch(samples.timestamp())) {
        collectStretch(samples);
        return;
      }
      place(samples);
      return;
    } catch (const std::exception& failure) {
      cause = failWhileLocked(failure);
    }
  }
  if (onFailure_) onFailure_(CaptureRecordingError::audioOutputRejected(cause));
}

std::string AudioSampleBufferAssetWriter::failWhileLocked(const std::exception& failure) {
  // Dead from now on. A file that holds samples stays where it is.
  isFinishing_ = true;
  file_.reset();
  std::string cause = mediaCauseOf(failure);
  done_.set_value(WriterFinishStatus::failed);
  return cause;
}

void AudioSampleBufferAssetWriter::collectStretch(const AudioSamples& samples) {
  const std::int64_t now = MediaClock::nowMicroseconds();
  if (stretchRuns_.empty()) stretchCollectedFrom_ = now;
  stretchRuns_.push_back(samples);
  if (now - stretchCollectedFrom_ >= kStretchSettleMicroseconds) settleStretch();
}

void AudioSampleBufferAssetWriter::settleStretch() {
  if (stretchRuns_.empty()) return;
  // A run's stamp is at the latest the time it arrived, less its length: its samples cannot
  // have been captured later than that. The first runs after a start or a break often come as
  // a burst of what the server had gathered before, or before the stream's timing is known,
  // each stamped later than it was captured; the earliest start that every run allows is the
  // stretch's true one. Only the first run moves: `place` still finds a break among the others.
  std::int64_t start = stretchRuns_.front().timestamp();
  std::int64_t before = 0;
  for (const AudioSamples& run : stretchRuns_) {
    start = std::min(start, run.timestamp() - before * 1'000'000 / run.format().sampleRate);
    before += run.frameCount();
  }
  stretchRuns_.front().setTimestamp(start);
  // Taken out first: `place` throws on a failed write, and the runs are gone either way.
  const std::vector<AudioSamples> runs = std::exchange(stretchRuns_, {});
  for (const AudioSamples& run : runs) place(run);
}

void AudioSampleBufferAssetWriter::place(const AudioSamples& samples) {
  const auto step = placement_->place(samples.timestamp(), samples.frameCount(), take_ ? take_->stop() : std::nullopt);
  noteSilence(placement_->writtenFrames() - step.keepFrames - step.silenceFrames, step.silenceFrames);
  // Silence in runs of at most a second, so a long hole needs no large buffer.
  for (std::int64_t frames = step.silenceFrames; frames > 0;) {
    const std::int64_t count = std::min<std::int64_t>(frames, format_.sampleRate);
    held_.emplace_back(format_, static_cast<int>(count));
    heldFrames_ += count;
    frames -= count;
  }
  if (step.keepFrames > 0) {
    held_.push_back(sliceOf(samples, step.skipFrames, step.keepFrames, samples.timestamp()));
    heldFrames_ += step.keepFrames;
  }
  release(due());
}

std::int64_t AudioSampleBufferAssetWriter::due() const {
  // Without a take there is no stop to cut at: everything is due at once.
  const std::int64_t held = heldStart_ + heldFrames_;
  if (!take_) return held;
  const std::int64_t now = (MediaClock::nowMicroseconds() - *firstTimestamp_) * format_.sampleRate / 1'000'000;
  const std::int64_t due = std::max(now, held - static_cast<std::int64_t>(kMaxHeldSeconds) * format_.sampleRate);
  // Once the take is stopped, what lies past its stop is never due: the stop's wait for the
  // sound still on its way goes on past the stop instant, and the clock with it.
  const std::optional<std::int64_t> stop = take_->stop();
  return stop ? std::min(due, (*stop - *firstTimestamp_) * format_.sampleRate / 1'000'000) : due;
}

void AudioSampleBufferAssetWriter::catchUp() {
  std::string cause;
  {
    std::lock_guard guard(lock_);
    if (isFinishing_ || !file_) return;
    try {
      if (!stretchRuns_.empty() &&
          MediaClock::nowMicroseconds() - stretchCollectedFrom_ >= kStretchSettleMicroseconds) {
        settleStretch();
      }
      release(due());
      return;
    } catch (const std::exception& failure) {
      cause = failWhileLocked(failure);
    }
  }
  if (onFailure_) onFailure_(CaptureRecordingError::audioOutputRejected(cause));
}

void AudioSampleBufferAssetWriter::release(std::int64_t limit) {
  while (!held_.empty() && heldStart_ < limit) {
    AudioSamples& front = held_.front();
    const std::int64_t count = std::min<std::int64_t>(front.frameCount(), limit - heldStart_);
    if (count == front.frameCount()) {
      file_->write(front);
      held_.pop_front();
    } else {
      file_->write(sliceOf(front, 0, count, front.timestamp()));
      front = sliceOf(front, count, front.frameCount() - count, front.timestamp());
    }
    heldStart_ += count;
    heldFrames_ -= count;
  }
  // The muxer cuts a fragment when a packet of the next one comes, so the end of a burst (a
  // source that delivers seconds of sound at once) would wait in memory for the next burst.
  // When the writer has caught up with the clock after it fell behind, what it has gathered
  // goes to the file at once.
  const double lag = static_cast<double>(cameAt_ - *firstTimestamp_) / 1'000'000 -
                     static_cast<double>(heldStart_) / format_.sampleRate;
  if (lag > kBehindSeconds) {
    isBehind_ = true;
  } else if (isBehind_ && lag <= kCaughtUpSeconds) {
    isBehind_ = false;
    file_->flushFragment();
  }
}

std::shared_future<WriterFinishStatus> AudioSampleBufferAssetWriter::finish() {
  std::unique_ptr<AudioFileWriter> file;
  std::optional<std::int64_t> tail;
  std::string cause;
  {
    std::lock_guard guard(lock_);
    if (isFinishing_) return result_;
    isFinishing_ = true;
    if (file_) {
      try {
        settleStretch();
        // What is held up to the stop goes in; what lies beyond it was captured after the stop.
        const auto stop = take_ ? take_->stop() : std::nullopt;
        const std::int64_t end =
            stop ? (*stop - *firstTimestamp_) * format_.sampleRate / 1'000'000 : heldStart_ + heldFrames_;
        release(end);
        held_.clear();
        heldFrames_ = 0;
        if (stop) {
          tail = placement_->fillTo(*stop);
          silenceAtEnd_ = static_cast<double>(*tail) / format_.sampleRate;
          noteSilence(placement_->writtenFrames() - *tail, *tail);
        }
      } catch (const std::exception& failure) {
        file_.reset();
        cause = mediaCauseOf(failure);
        done_.set_value(WriterFinishStatus::failed);
        tail.reset();
      }
    }
    file = std::move(file_);
  }
  if (!file) {
    if (result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      if (onFailure_) onFailure_(CaptureRecordingError::audioOutputRejected(cause));
      return result_;
    }
    done_.set_value(WriterFinishStatus::noFile);
    return result_;
  }
  try {
    // Only this call uses the file now, so the silence goes in without the lock.
    for (std::int64_t frames = tail.value_or(0); frames > 0;) {
      const std::int64_t count = std::min<std::int64_t>(frames, format_.sampleRate);
      file->write(AudioSamples(format_, static_cast<int>(count)));
      frames -= count;
    }
    file->finish();
  } catch (const std::exception& failure) {
    done_.set_value(WriterFinishStatus::failed);
    if (onFailure_) onFailure_(CaptureRecordingError::audioOutputRejected(mediaCauseOf(failure)));
    return result_;
  }
  done_.set_value(WriterFinishStatus::complete);
  return result_;
}

void AudioSampleBufferAssetWriter::noteSilence(std::int64_t from, std::int64_t frames) {
  if (frames <= 0) return;
  std::lock_guard guard(silencesLock_);
  silencesRate_ = format_.sampleRate;
  // Silence that goes on from the stretch before it (a hole whose sound came in parts) is one.
  if (!silences_.empty() && silences_.back().second == from) {
    silences_.back().second += frames;
  } else {
    silences_.emplace_back(from, from + frames);
  }
}

std::vector<SoundGap> AudioSampleBufferAssetWriter::soundGaps() const {
  std::lock_guard guard(silencesLock_);
  std::vector<SoundGap> gaps;
  const auto shortest = static_cast<std::int64_t>(kShortestGapSeconds * silencesRate_);
  for (const auto& [from, to] : silences_) {
    if (to - from < shortest) continue;
    gaps.push_back({.start = static_cast<double>(from) / silencesRate_,
                    .duration = static_cast<double>(to - from) / silencesRate_});
  }
  return gaps;
}

double AudioSampleBufferAssetWriter::silenceAtEnd() const {
  std::lock_guard guard(lock_);
  return silenceAtEnd_;
}

std::optional<std::int64_t> AudioSampleBufferAssetWriter::startTimestamp() const {
  std::lock_guard guard(lock_);
  return firstTimestamp_;
}

}  // namespace vorna
