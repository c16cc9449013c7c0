#include "ui/timeline/TimelineAudioOutput.hpp"

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "concurrency/ThreadPriority.hpp"
#include "ui/timeline/PulsePlaybackStream.hpp"

namespace vorna {

namespace {

constexpr AudioFormat kFormat = ExportAudioMix::kFormat;
constexpr int kMixFrames = 1024;
// The worker tops the output's buffer up this often; well below the buffer's length.
constexpr std::chrono::milliseconds kFeedInterval{10};
// How far ahead of the stream the files of the coming pieces are opened (frames).
constexpr std::int64_t kOpenAhead = kFormat.sampleRate / 2;
// A paused position that has stood this long gets the next play ready; a scrub's seeks, much
// closer together, open no file.
constexpr std::chrono::milliseconds kPrepareAfter{150};

std::int64_t framesOf(double seconds) {
  return std::isfinite(seconds) ? std::max<std::int64_t>(0, std::llround(seconds * kFormat.sampleRate)) : 0;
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
  // For a play: how long ago the picture set off from the current time.
  std::chrono::steady_clock::duration late{};
};

// What the main thread and the worker share; the queue is guarded by `lock`, `stop` is
// requested by the main thread when the output goes, the rest are atomics written by the
// worker only.
struct TimelineAudioOutput::Shared {
  std::stop_source stop;
  std::mutex lock;
  std::deque<OutputCommand> commands;  // guarded by lock
  std::atomic<std::uint64_t> appliedSequence{0};
  std::atomic<std::int64_t> heardFrame{0};
  std::atomic<int> decoderOpens{0};
  std::atomic<int> soundStarts{0};
  std::atomic<bool> soundRunning{false};
  // Set before the worker starts; called on the worker's thread, posts to the owner's.
  std::function<void(const SoundStart&)> report;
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
    raiseThreadPriority(ThreadPriority::sound);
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
    lastCommandAt_ = std::chrono::steady_clock::now();
    publish();
  }

 private:
  void apply(OutputCommand& command) {
    if (command.kind != OutputCommand::Kind::setGain && command.kind != OutputCommand::Kind::setMuted) refused_ = false;
    switch (command.kind) {
      case OutputCommand::Kind::replaceItem:
        // A playing stream goes, with what the server still holds of it. A paused one (made
        // ready for the next play) stays, emptied by the move, for the new composition: the
        // play that comes with a new item then does not wait for a stream to open.
        if (playing_) closeStream();
        countOpens();
        mix_ = command.item ? command.item->makeMix(command.gain) : nullptr;
        countedOpens_ = 0;
        playing_ = false;
        moveTo(0);
        break;
      case OutputCommand::Kind::setGain:
        // What was mixed ahead while paused has the old gain: it is mixed again.
        unprepare();
        if (mix_) mix_->setEnvelope(std::move(command.gain));
        remixFromHeard(command.sequence);
        break;
      case OutputCommand::Kind::setMuted:
        muted_ = command.muted;
        remixFromHeard(command.sequence);
        break;
      case OutputCommand::Kind::play:
        if (playing_) break;
        playing_ = true;
        startSound(framesOf(std::chrono::duration<double>(command.late).count()), command.sequence);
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
        startSound(0, command.sequence);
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
    unheardRun_.reset();
    prepared_.clear();
    position_ = std::max<std::int64_t>(0, frame);
    runStart_ = position_;
    heardInRun_ = position_;
    if (mix_) mix_->seek(position_);
  }

  // Ends the playback at `frame`: a playing stream goes, and with it whatever the server still
  // held, so that nothing more is heard; the next play opens the next playback's stream. A
  // paused one (made ready) stays, emptied by the move, and is made ready again from `frame`.
  void stopAt(std::int64_t frame) {
    if (playing_) closeStream();
    playing_ = false;
    moveTo(frame);
  }

  // What was written ahead is mixed again from the frame being heard, so that a new gain or
  // mute is heard now rather than after the buffer.
  void remixFromHeard(std::uint64_t command) {
    if (!playing_ || !stream_) return;
    moveTo(heardFrame());
    startSound(0, command);
  }

  // Opens the playback's stream, corked, unless it is open and sound (once opened, or again
  // after a failure). Whether there is one.
  bool openStream() {
    if (stream_ && stream_->hasFailed()) closeStream();
    if (stream_) return true;
    PulsePlaybackStream::Settings settings;
    settings.sink = settings_.deviceID.toStdString();
    settings.sampleRate = kFormat.sampleRate;
    settings.channels = kFormat.channels;
    settings.buffer = settings_.buffer;
    settings.server = settings_.server;
    stream_ = PulsePlaybackStream::open(settings, shared_->stop.get_token());
    if (stream_) shared_->soundStarts.fetch_add(1);
    return stream_ != nullptr;
  }

  // While paused, gets the next play ready: the stream open and corked, and the buffer's worth
  // of sound from `position_` mixed, so that a play only writes it and uncorks. Opening a
  // stream and opening and decoding the pieces are what take long on a loaded machine.
  void prepare() {
    if (playing_ || !mix_ || !prepared_.empty() || refused_) return;
    // A server that does not answer is asked again at the next play, seek or item, not at
    // every command while paused.
    refused_ = !openStream();
    if (refused_) return;
    const std::int64_t frames = settings_.buffer.count() * kFormat.sampleRate / 1000;
    prepared_.reserve(static_cast<std::size_t>(frames) * kFormat.channels);
    for (std::int64_t done = 0; done < frames;) {
      const auto count = static_cast<int>(std::min<std::int64_t>(frames - done, kMixFrames));
      const AudioSamples run = mix_->next(count);
      const std::size_t from = prepared_.size();
      prepared_.resize(from + static_cast<std::size_t>(count) * kFormat.channels, 0.0f);
      if (run.isValid()) std::copy_n(run.floats(), run.frameCount() * kFormat.channels, prepared_.begin() + from);
      done += count;
    }
    mix_->openAhead(position_ + frames + kOpenAhead);
    countOpens();
  }

  // Drops what `prepare` mixed; the mix goes back to `position_`.
  void unprepare() {
    if (prepared_.empty()) return;
    prepared_.clear();
    if (mix_) mix_->seek(position_);
  }

  // Plays from `position_` moved on by `late` frames (what the picture has passed since it set
  // off), on the playback's stream (opened at its first play, or again after a failure), or
  // silently on the steady clock when no stream can be had. `command` started the run: its
  // first sample heard, or the silence, is reported.
  void startSound(std::int64_t late, std::uint64_t command) {
    if (!mix_) return;
    if (!openStream()) {
      unprepare();
      // No sound: the time runs on without it.
      silentSince_ = std::chrono::steady_clock::now();
      silentFrom_ = position_ + late;
      shared_->report(SoundStart{.command = command, .heard = false, .time = 0, .at = *silentSince_});
      return;
    }
    skip(late);
    writePrepared();
    unheardRun_ = command;
    feed();
    stream_->setCorked(false);
    shared_->soundRunning.store(true);
  }

  // Moves the start on by `frames`, out of what was prepared first, then through the mix.
  void skip(std::int64_t frames) {
    const auto preparedFrames = static_cast<std::int64_t>(prepared_.size()) / kFormat.channels;
    const std::int64_t fromPrepared = std::min(frames, preparedFrames);
    prepared_.erase(prepared_.begin(), prepared_.begin() + fromPrepared * kFormat.channels);
    for (std::int64_t left = frames - fromPrepared; left > 0;) {
      const auto count = static_cast<int>(std::min<std::int64_t>(left, kMixFrames));
      mix_->next(count);
      left -= count;
    }
    position_ += frames;
    runStart_ = position_;
    heardInRun_ = position_;
  }

  // Hands what `prepare` mixed to the stream.
  void writePrepared() {
    if (prepared_.empty()) return;
    const auto frames = static_cast<std::int64_t>(prepared_.size()) / kFormat.channels;
    if (muted_) std::fill(prepared_.begin(), prepared_.end(), 0.0f);
    stream_->write(prepared_.data(), frames);
    position_ += frames;
    prepared_.clear();
  }

  void closeStream() {
    stream_.reset();
    shared_->soundRunning.store(false);
    silentSince_.reset();
    unheardRun_.reset();
  }

  // The frame being heard: what was written minus what the stream and the sink still hold,
  // never before the frame the run started from and never going back within a run.
  std::int64_t heardFrame() {
    if (playing_ && stream_) {
      const std::optional<std::int64_t> pending = stream_->pendingFrames();
      if (pending) heardInRun_ = std::max(heardInRun_, position_ - *pending);
      return std::max(runStart_, heardInRun_);
    }
    if (silentSince_) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - *silentSince_;
      return silentFrom_ + framesOf(elapsed.count());
    }
    return position_;
  }

  void feed() {
    if (!playing_ && std::chrono::steady_clock::now() - lastCommandAt_ >= kPrepareAfter) prepare();
    if (playing_ && stream_) {
      if (stream_->hasFailed()) {
        // The output went away while playing: go on silently from what was heard.
        const std::int64_t heard = heardFrame();
        const std::optional<std::uint64_t> unheard = unheardRun_;
        closeStream();
        position_ = heard;
        if (mix_) mix_->seek(position_);
        silentSince_ = std::chrono::steady_clock::now();
        silentFrom_ = position_;
        if (unheard) shared_->report(SoundStart{.command = *unheard, .heard = false, .time = 0, .at = *silentSince_});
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

  // The run's first sample counts as heard once the frame being heard has passed the one it
  // started from (the server's timing says so, not the time since the uncork).
  void publish() {
    shared_->heardFrame.store(heardFrame());
    if (!unheardRun_ || !playing_ || !stream_ || heardInRun_ <= runStart_) return;
    shared_->report(SoundStart{.command = *unheardRun_,
                               .heard = true,
                               .time = static_cast<double>(heardInRun_) / kFormat.sampleRate,
                               .at = std::chrono::steady_clock::now()});
    unheardRun_.reset();
  }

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
  std::unique_ptr<PulsePlaybackStream> stream_;
  std::optional<std::chrono::steady_clock::time_point> silentSince_;
  std::int64_t silentFrom_ = 0;
  std::vector<float> samples_;
  // Interleaved sound from `position_` on, mixed while paused for the next play; the mix
  // stands at its end.
  std::vector<float> prepared_;
  bool refused_ = false;  // no stream could be opened for `prepare`
  // The command whose run of sound has not been heard yet.
  std::optional<std::uint64_t> unheardRun_;
  std::chrono::steady_clock::time_point lastCommandAt_;
};

TimelineAudioOutput::TimelineAudioOutput(Settings settings) : shared_(std::make_shared<Shared>()) {
  // The worker ends before `reports_` goes, and a call still posted to it goes with it.
  shared_->report = [this](const SoundStart& start) {
    QMetaObject::invokeMethod(
        &reports_,
        [this, start] {
          if (listener_) listener_(start);
        },
        Qt::QueuedConnection);
  };
  thread_.setObjectName(QStringLiteral("timeline-audio"));
  worker_ = new Worker(std::move(settings), shared_);
  worker_->moveToThread(&thread_);
  thread_.start();
  QMetaObject::invokeMethod(
      worker_, [worker = worker_] { worker->begin(); }, Qt::QueuedConnection);
}

TimelineAudioOutput::~TimelineAudioOutput() {
  // A stream being opened gives up its wait for the server, and none is opened from here on,
  // so the worker comes to the end soon whatever the server does.
  shared_->stop.request_stop();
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

void TimelineAudioOutput::play(std::chrono::steady_clock::duration late) {
  if (playing_) return;
  playing_ = true;
  OutputCommand command;
  command.kind = OutputCommand::Kind::play;
  command.late = std::max(late, std::chrono::steady_clock::duration::zero());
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

double TimelineAudioOutput::currentTime() const {
  if (!hasItem_) return std::numeric_limits<double>::quiet_NaN();
  if (shared_->appliedSequence.load() < positionSequence_) return positionTime_;
  return static_cast<double>(shared_->heardFrame.load()) / kFormat.sampleRate;
}

int TimelineAudioOutput::decoderOpenCount() const { return shared_->decoderOpens.load(); }
int TimelineAudioOutput::soundStartCount() const { return shared_->soundStarts.load(); }
bool TimelineAudioOutput::isSoundRunning() const { return shared_->soundRunning.load(); }

}  // namespace vorna
