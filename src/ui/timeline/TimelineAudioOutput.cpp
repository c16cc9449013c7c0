#include "ui/timeline/TimelineAudioOutput.hpp"

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "ui/timeline/PulsePlaybackStream.hpp"

namespace vorna {

namespace {

constexpr AudioFormat kFormat = ExportAudioMix::kFormat;
constexpr int kMixFrames = 1024;
// The worker tops the output's buffer up this often; well below the buffer's length.
constexpr std::chrono::milliseconds kFeedInterval{10};
// How far ahead of the stream the files of the coming pieces are opened (frames).
constexpr std::int64_t kOpenAhead = kFormat.sampleRate / 2;
// The sound follows the picture's clock once it has seen it run this long...
constexpr double kPictureSettles = 0.1;
// ... and as long as its last time is no older than this.
constexpr double kPictureStale = 0.5;
// A picture time this far ahead of its clock is a jump of the picture (a seek); one this far
// behind is a late tick, unless all the times since kPictureSettles are as far behind.
constexpr double kPictureJump = 0.05;
// What is written is moved onto the picture's clock when it is more than this from it (half a
// frame) at kAlignChecks feeds in a row, and less than the view's own drift limit (beyond
// that the view seeks): the stream's reported latency wavers by a few milliseconds on a busy
// machine, which must not move the sound.
constexpr std::int64_t kAlignTolerance = kFormat.sampleRate * 15 / 1000;
constexpr int kAlignChecks = 4;
constexpr std::int64_t kAlignLimit = kFormat.sampleRate * 45 / 100;

std::int64_t framesOf(double seconds) {
  return std::isfinite(seconds) ? std::max<std::int64_t>(0, std::llround(seconds * kFormat.sampleRate)) : 0;
}

double secondsOf(std::chrono::steady_clock::time_point at) {
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

}  // namespace

struct OutputCommand {
  enum class Kind { replaceItem, setGain, setMuted, play, pause, seek };
  Kind kind = Kind::play;
  std::uint64_t sequence = 0;
  std::shared_ptr<const TimelineAudioComposition> item;
  AudioGainEnvelope gain;
  bool muted = false;
  std::int64_t frame = 0;
  bool thenPlay = false;
};

// What the main thread and the worker share; the queue is guarded by `lock`, the rest are
// atomics written by the worker only.
struct TimelineAudioOutput::Shared {
  struct PictureTime {
    double seconds = 0;
    std::chrono::steady_clock::time_point at;
  };
  // The picture's latest time, written by the main thread at each of its steps and read by
  // the worker without a lock, so that a main thread held up by a busy machine never holds
  // the sound up: `version` is odd while a write is under way and changes with each.
  struct PictureMailbox {
    std::atomic<std::uint64_t> version{0};
    std::atomic<double> seconds{0};
    std::atomic<std::chrono::steady_clock::rep> at{0};

    void put(PictureTime time) {
      const std::uint64_t start = version.load(std::memory_order_relaxed);
      version.store(start + 1, std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_release);
      seconds.store(time.seconds, std::memory_order_relaxed);
      at.store(time.at.time_since_epoch().count(), std::memory_order_relaxed);
      version.store(start + 2, std::memory_order_release);
    }
    // The time written since version `seen`, if one was and no write is under way.
    std::optional<PictureTime> take(std::uint64_t& seen) {
      const std::uint64_t before = version.load(std::memory_order_acquire);
      if (before == seen || before % 2 != 0) return std::nullopt;
      PictureTime time{seconds.load(std::memory_order_relaxed),
                       std::chrono::steady_clock::time_point(
                           std::chrono::steady_clock::duration(at.load(std::memory_order_relaxed)))};
      std::atomic_thread_fence(std::memory_order_acquire);
      if (version.load(std::memory_order_relaxed) != before) return std::nullopt;
      seen = before;
      return time;
    }
  };
  std::mutex lock;
  std::deque<OutputCommand> commands;  // guarded by lock
  PictureMailbox picture;
  std::atomic<std::uint64_t> appliedSequence{0};
  std::atomic<std::int64_t> heardFrame{0};
  std::atomic<int> decoderOpens{0};
  std::atomic<int> soundStarts{0};
  std::atomic<bool> soundRunning{false};
};

// Lives on the output's thread and owns everything of the sound there: the mix, the stream
// and the feed timer.
class TimelineAudioOutput::Worker final : public QObject {
 public:
  Worker(Settings settings, std::shared_ptr<Shared> shared)
      : settings_(std::move(settings)), shared_(std::move(shared)), feedTimer_(this) {
    feedTimer_.setTimerType(Qt::PreciseTimer);
    feedTimer_.setInterval(kFeedInterval);
    QObject::connect(&feedTimer_, &QTimer::timeout, this, [this] { feed(); });
  }

  void begin() {
    raiseAudioThreadPriority();
    feedTimer_.start();
  }
  // Stops the feed and the sound; the worker is then idle and may go from any thread.
  void end() {
    feedTimer_.stop();
    closeStream();
  }

  void drain() {
    std::deque<OutputCommand> commands;
    {
      std::lock_guard guard(shared_->lock);
      commands.swap(shared_->commands);
    }
    for (OutputCommand& command : commands) {
      apply(command);
      shared_->appliedSequence.store(command.sequence);
    }
    publish();
  }

 private:
  void apply(OutputCommand& command) {
    switch (command.kind) {
      case OutputCommand::Kind::replaceItem:
        // A new composition is a new playback: its own stream.
        closeStream();
        countOpens();
        mix_ = command.item ? command.item->makeMix(command.gain) : nullptr;
        countedOpens_ = 0;
        playing_ = false;
        moveTo(0);
        break;
      case OutputCommand::Kind::setGain:
        if (mix_) mix_->setEnvelope(std::move(command.gain));
        remixFromHeard();
        break;
      case OutputCommand::Kind::setMuted:
        muted_ = command.muted;
        remixFromHeard();
        break;
      case OutputCommand::Kind::play:
        if (playing_) break;
        playing_ = true;
        startSound();
        break;
      case OutputCommand::Kind::pause:
        if (!playing_) break;
        stopAt(heardFrame());
        break;
      case OutputCommand::Kind::seek:
        if (!command.thenPlay) {
          stopAt(command.frame);
          break;
        }
        moveTo(command.frame);
        playing_ = true;
        startSound();
        break;
    }
  }

  // Stops the sound and drops what the stream holds; the stream, kept for the rest of the
  // playback, goes on from `frame` once it is uncorked.
  void moveTo(std::int64_t frame) {
    if (stream_) {
      stream_->setCorked(true);
      stream_->flush();
      shared_->soundRunning.store(false);
    }
    silentSince_.reset();
    position_ = std::max<std::int64_t>(0, frame);
    runStart_ = position_;
    heardInRun_ = position_;
    streamFrames_ = 0;
    jumps_.clear();
    picture_.reset();
    driftChecks_ = 0;
    if (mix_) mix_->seek(position_);
  }

  // Ends the playback at `frame`: its stream goes, and with it whatever the server still held,
  // so that nothing more is heard; the next play opens the next playback's stream.
  void stopAt(std::int64_t frame) {
    closeStream();
    playing_ = false;
    moveTo(frame);
  }

  // What was written ahead is mixed again from the frame being heard, so that a new gain or
  // mute is heard now rather than after the buffer.
  void remixFromHeard() {
    if (!playing_ || !stream_) return;
    moveTo(heardFrame());
    startSound();
  }

  // Plays from `position_`, on the playback's stream (opened at its first play, or again after
  // a failure), or silently on the steady clock when no stream can be had.
  void startSound() {
    if (!mix_) return;
    if (stream_ && stream_->hasFailed()) closeStream();
    if (!stream_) {
      PulsePlaybackStream::Settings settings;
      settings.sink = settings_.deviceID.toStdString();
      settings.sampleRate = kFormat.sampleRate;
      settings.channels = kFormat.channels;
      settings.buffer = settings_.buffer;
      stream_ = PulsePlaybackStream::open(settings);
      if (stream_) shared_->soundStarts.fetch_add(1);
    }
    if (!stream_) {
      // No sound: the time runs on without it.
      silentSince_ = std::chrono::steady_clock::now();
      silentFrom_ = position_;
      return;
    }
    feed();
    stream_->setCorked(false);
    shared_->soundRunning.store(true);
  }

  void closeStream() {
    stream_.reset();
    shared_->soundRunning.store(false);
    silentSince_.reset();
  }

  // The frame being heard: what was written minus what the stream and the sink still hold
  // (less the moves onto the picture's clock that are still to be heard), never before the
  // frame the run started from and never going back within a run.
  std::int64_t heardFrame() {
    if (playing_ && stream_) {
      const std::optional<std::int64_t> pending = stream_->pendingFrames();
      if (pending) {
        const std::int64_t heardInStream = streamFrames_ - *pending;
        while (!jumps_.empty() && jumps_.front().streamFrame <= heardInStream) jumps_.pop_front();
        std::int64_t unheard = 0;
        for (const Jump& jump : jumps_) unheard += jump.frames;
        heardInRun_ = std::max(heardInRun_, position_ - *pending - unheard);
      }
      return std::max(runStart_, heardInRun_);
    }
    if (silentSince_) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - *silentSince_;
      return silentFrom_ + framesOf(elapsed.count());
    }
    return position_;
  }

  void feed() {
    if (playing_ && stream_) {
      if (stream_->hasFailed()) {
        // The output went away while playing: go on silently from what was heard.
        const std::int64_t heard = heardFrame();
        closeStream();
        position_ = heard;
        if (mix_) mix_->seek(position_);
        silentSince_ = std::chrono::steady_clock::now();
        silentFrom_ = position_;
      } else {
        write(framesToWrite());
        // With the buffer just filled, the next pieces' files open now rather than when the
        // stream reaches them.
        if (mix_) mix_->openAhead(position_ + kOpenAhead);
        countOpens();
      }
    }
    publish();
  }

  // The picture's latest time, taken over from the main thread into `picture_`. A time that
  // runs with the steady clock extends the clock; a late one (the main thread was busy) is
  // left out; a jump ahead, or a clock that stood still for kPictureSettles, starts it again.
  void takePictureTime() {
    const std::optional<Shared::PictureTime> time = shared_->picture.take(pictureVersion_);
    if (!time) return;
    const double at = secondsOf(time->at);
    const double offset = time->seconds - at;
    const bool behind = picture_ && offset < picture_->offset - kPictureJump;
    if (!picture_ || offset > picture_->offset + kPictureJump || (behind && at - picture_->last > kPictureSettles)) {
      picture_ = PictureClock{offset, at, at};
      return;
    }
    if (behind) return;
    picture_->offset = std::max(picture_->offset, offset);
    picture_->last = at;
  }

  // The frame the picture shows now, once its clock is known.
  std::optional<std::int64_t> pictureFrame() {
    takePictureTime();
    if (!picture_) return std::nullopt;
    const double now = secondsOf(std::chrono::steady_clock::now());
    if (picture_->last - picture_->first < kPictureSettles || now - picture_->last > kPictureStale) return std::nullopt;
    return framesOf(picture_->offset + now);
  }

  // Moves what is written next onto the picture's clock when it has drifted from it: it will
  // be heard once what the stream and the sink hold has been, so it is to be the picture's
  // frame of then. The sound starts late by the time it takes to start, and falls behind
  // when the stream has run dry; both are made up here by leaving sound out (or playing a
  // stretch again when it runs ahead).
  void alignWithPicture() {
    if (!mix_) return;
    const std::optional<std::int64_t> picture = pictureFrame();
    if (!picture) return;
    const std::optional<std::int64_t> pending = stream_->pendingFrames();
    if (!pending) return;
    std::int64_t target = *picture + *pending;
    const std::int64_t measured = target - position_;
    if (std::abs(measured) < kAlignTolerance || std::abs(measured) > kAlignLimit) {
      driftChecks_ = 0;
      return;
    }
    // The smallest of the drifts in a row, all the same way.
    if (driftChecks_ == 0 || (measured > 0) != (smallestDrift_ > 0)) {
      driftChecks_ = 0;
      smallestDrift_ = measured;
    } else if (std::abs(measured) < std::abs(smallestDrift_)) {
      smallestDrift_ = measured;
    }
    if (++driftChecks_ < kAlignChecks) return;
    driftChecks_ = 0;
    const std::int64_t drift = smallestDrift_;
    target = position_ + drift;
    if (drift > 0) {
      // Left out by mixing it unheard: cheaper than a seek, which opens the files again.
      for (std::int64_t left = drift; left > 0; left -= kMixFrames)
        mix_->next(static_cast<int>(std::min<std::int64_t>(left, kMixFrames)));
    } else {
      mix_->seek(target);
    }
    jumps_.push_back({streamFrames_, drift});
    position_ = target;
  }

  // What the stream asks for, and more where what it holds with the sink comes to less than
  // the buffer: a sink run at a small latency (another program asks for one) would otherwise
  // leave the stream only what the server keeps beyond the latency it planned for the sink.
  // A holding of nothing is the server's timing catching up after a start, not a fact.
  std::int64_t framesToWrite() const {
    const std::int64_t asked = stream_->writableFrames();
    const std::optional<std::int64_t> pending = stream_->pendingFrames();
    if (!pending || *pending <= 0 || asked <= 0) return asked;
    const std::int64_t buffer = settings_.buffer.count() * kFormat.sampleRate / 1000;
    return std::max(asked, buffer - *pending);
  }

  void write(std::int64_t frames) {
    if (frames > 0) alignWithPicture();
    while (frames > 0) {
      const auto count = static_cast<int>(std::min<std::int64_t>(frames, kMixFrames));
      samples_.assign(static_cast<std::size_t>(count) * kFormat.channels, 0.0f);
      if (mix_ && !muted_) {
        const AudioSamples run = mix_->next(count);
        if (run.isValid()) std::copy_n(run.floats(), run.frameCount() * kFormat.channels, samples_.begin());
      } else if (mix_) {
        mix_->next(count);  // the stream moves on unheard
      }
      stream_->write(samples_.data(), count);
      position_ += count;
      streamFrames_ += count;
      frames -= count;
    }
    countOpens();
  }

  void countOpens() {
    if (!mix_) return;
    const int opens = mix_->decoderOpenCount();
    shared_->decoderOpens.fetch_add(opens - countedOpens_);
    countedOpens_ = opens;
  }

  void publish() { shared_->heardFrame.store(heardFrame()); }

  Settings settings_;
  std::shared_ptr<Shared> shared_;
  QTimer feedTimer_;
  std::unique_ptr<ExportAudioMix> mix_;
  int countedOpens_ = 0;
  bool muted_ = false;
  bool playing_ = false;
  std::int64_t position_ = 0;    // the frame of the next sample handed over
  std::int64_t runStart_ = 0;    // where the stream was last moved to
  std::int64_t heardInRun_ = 0;  // the latest frame heard since then
  // Frames handed to the stream since the run started, and where in them the sound was moved
  // onto the picture's clock and by how much, for the moves not heard yet.
  struct Jump {
    std::int64_t streamFrame = 0;
    std::int64_t frames = 0;
  };
  std::int64_t streamFrames_ = 0;
  std::deque<Jump> jumps_;
  // The picture's clock: its time minus the steady clock's (seconds), and the first and the
  // latest steady time it was seen at.
  struct PictureClock {
    double offset = 0;
    double first = 0;
    double last = 0;
  };
  std::optional<PictureClock> picture_;
  std::uint64_t pictureVersion_ = 0;  // of the picture's time taken last
  int driftChecks_ = 0;               // feeds in a row that found the sound off the picture
  std::int64_t smallestDrift_ = 0;    // the smallest drift they found
  std::unique_ptr<PulsePlaybackStream> stream_;
  std::optional<std::chrono::steady_clock::time_point> silentSince_;
  std::int64_t silentFrom_ = 0;
  std::vector<float> samples_;
};

TimelineAudioOutput::TimelineAudioOutput(Settings settings) : shared_(std::make_shared<Shared>()) {
  thread_.setObjectName(QStringLiteral("timeline-audio"));
  worker_ = new Worker(std::move(settings), shared_);
  worker_->moveToThread(&thread_);
  thread_.start();
  QMetaObject::invokeMethod(
      worker_, [worker = worker_] { worker->begin(); }, Qt::QueuedConnection);
}

TimelineAudioOutput::~TimelineAudioOutput() {
  // The sink and the timer stop on their own thread; the idle worker goes once it has ended,
  // with whatever was still posted to it.
  QMetaObject::invokeMethod(
      worker_, [worker = worker_] { worker->end(); }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
  delete worker_;
}

void TimelineAudioOutput::post(OutputCommand command, bool movesPosition, double time) {
  command.sequence = ++nextSequence_;
  if (movesPosition) {
    positionSequence_ = command.sequence;
    positionTime_ = time;
  }
  {
    std::lock_guard guard(shared_->lock);
    shared_->commands.push_back(std::move(command));
  }
  QMetaObject::invokeMethod(
      worker_, [worker = worker_] { worker->drain(); }, Qt::QueuedConnection);
}

void TimelineAudioOutput::replaceItem(std::shared_ptr<const TimelineAudioComposition> item, AudioGainEnvelope gain) {
  hasItem_ = item != nullptr;
  playing_ = false;
  OutputCommand command;
  command.kind = OutputCommand::Kind::replaceItem;
  command.item = std::move(item);
  command.gain = std::move(gain);
  post(std::move(command), true, 0);
}

void TimelineAudioOutput::setGain(AudioGainEnvelope gain) {
  OutputCommand command;
  command.kind = OutputCommand::Kind::setGain;
  command.gain = std::move(gain);
  post(std::move(command), false, 0);
}

void TimelineAudioOutput::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  OutputCommand command;
  command.kind = OutputCommand::Kind::setMuted;
  command.muted = muted;
  post(std::move(command), false, 0);
}

void TimelineAudioOutput::play() {
  if (playing_) return;
  playing_ = true;
  OutputCommand command;
  command.kind = OutputCommand::Kind::play;
  post(std::move(command), false, 0);
}

void TimelineAudioOutput::pause() {
  if (!playing_) return;
  playing_ = false;
  OutputCommand command;
  command.kind = OutputCommand::Kind::pause;
  post(std::move(command), false, 0);
}

void TimelineAudioOutput::seek(double seconds, bool thenPlay) {
  ++seeks_;
  playing_ = thenPlay;
  OutputCommand command;
  command.kind = OutputCommand::Kind::seek;
  command.frame = framesOf(seconds);
  command.thenPlay = thenPlay;
  // Read before the command is moved: the order of a call's arguments is the compiler's.
  const double time = static_cast<double>(command.frame) / kFormat.sampleRate;
  post(std::move(command), true, time);
}

void TimelineAudioOutput::followPicture(double seconds) {
  if (!std::isfinite(seconds)) return;
  shared_->picture.put({seconds, std::chrono::steady_clock::now()});
}

double TimelineAudioOutput::currentTime() const {
  if (!hasItem_) return std::numeric_limits<double>::quiet_NaN();
  if (shared_->appliedSequence.load() < positionSequence_) return positionTime_;
  return static_cast<double>(shared_->heardFrame.load()) / kFormat.sampleRate;
}

int TimelineAudioOutput::decoderOpenCount() const { return shared_->decoderOpens.load(); }
int TimelineAudioOutput::soundStartCount() const { return shared_->soundStarts.load(); }
bool TimelineAudioOutput::isSoundRunning() const { return shared_->soundRunning.load(); }

}  // namespace vorna
