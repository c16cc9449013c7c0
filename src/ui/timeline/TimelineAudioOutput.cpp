#include "ui/timeline/TimelineAudioOutput.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace vorna {

namespace {

constexpr AudioFormat kFormat = ExportAudioMix::kFormat;
constexpr int kFrameBytes = 2 * static_cast<int>(sizeof(float));
constexpr int kMixFrames = 1024;
// The worker tops the output's buffer up this often; well below the buffer's length.
constexpr std::chrono::milliseconds kFeedInterval{10};
// How far ahead of the stream the files of the coming pieces are opened (frames).
constexpr std::int64_t kOpenAhead = kFormat.sampleRate / 2;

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
};

// What the main thread and the worker share; the queue is guarded by `lock`, the rest are
// atomics written by the worker only.
struct TimelineAudioOutput::Shared {
  std::mutex lock;
  std::deque<OutputCommand> commands;  // guarded by lock
  std::atomic<std::uint64_t> appliedSequence{0};
  std::atomic<std::int64_t> heardFrame{0};
  std::atomic<int> decoderOpens{0};
  std::atomic<int> soundStarts{0};
  std::atomic<bool> soundRunning{false};
};

// Lives on the output's thread and owns everything of the sound there: the mix, the sink and
// the feed timer.
class TimelineAudioOutput::Worker final : public QObject {
 public:
  Worker(Settings settings, std::shared_ptr<Shared> shared)
      : settings_(std::move(settings)), shared_(std::move(shared)), feedTimer_(this) {
    feedTimer_.setTimerType(Qt::PreciseTimer);
    feedTimer_.setInterval(kFeedInterval);
    QObject::connect(&feedTimer_, &QTimer::timeout, this, [this] { feed(); });
  }

  void begin() { feedTimer_.start(); }
  // Stops the feed and the sound; the worker is then idle and may go from any thread.
  void end() {
    feedTimer_.stop();
    stopSound();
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
        stopSound();
        countOpens();
        mix_ = command.item ? command.item->makeMix(command.gain) : nullptr;
        countedOpens_ = 0;
        position_ = 0;
        playing_ = false;
        break;
      case OutputCommand::Kind::setGain:
        if (mix_) mix_->setEnvelope(std::move(command.gain));
        break;
      case OutputCommand::Kind::setMuted:
        muted_ = command.muted;
        break;
      case OutputCommand::Kind::play:
        if (playing_) break;
        playing_ = true;
        startSound();
        break;
      case OutputCommand::Kind::pause:
        if (!playing_) break;
        moveTo(heardFrame());
        playing_ = false;
        break;
      case OutputCommand::Kind::seek:
        moveTo(command.frame);
        playing_ = command.thenPlay;
        if (playing_) startSound();
        break;
    }
  }

  // Drops the sound and what it buffered; the stream goes on from `frame`.
  void moveTo(std::int64_t frame) {
    stopSound();
    position_ = std::max<std::int64_t>(0, frame);
    if (mix_) mix_->seek(position_);
  }

  void startSound() {
    stopSound();
    if (!mix_) return;
    QAudioFormat format;
    format.setSampleRate(kFormat.sampleRate);
    format.setChannelCount(kFormat.channels);
    format.setSampleFormat(QAudioFormat::Float);
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!settings_.deviceID.isEmpty()) {
      device = {};
      for (const QAudioDevice& output : QMediaDevices::audioOutputs()) {
        if (output.id() == settings_.deviceID) device = output;
      }
    }
    if (!device.isNull() && device.isFormatSupported(format)) {
      auto sink = std::make_unique<QAudioSink>(device, format);
      const auto bufferFrames = static_cast<qsizetype>(settings_.buffer.count()) * kFormat.sampleRate / 1000;
      sink->setBufferSize(bufferFrames * kFrameBytes);
      QIODevice* io = sink->start();
      if (io != nullptr && sink->error() == QAudio::NoError) {
        sink_ = std::move(sink);
        io_ = io;
        shared_->soundStarts.fetch_add(1);
        shared_->soundRunning.store(true);
        feed();
        return;
      }
    }
    // No sound: the time runs on without it.
    silentSince_ = std::chrono::steady_clock::now();
    silentFrom_ = position_;
  }

  void stopSound() {
    if (sink_) {
      sink_->stop();
      sink_.reset();
      io_ = nullptr;
      shared_->soundRunning.store(false);
    }
    silentSince_.reset();
  }

  std::int64_t heardFrame() const {
    if (sink_) {
      const qsizetype buffered = std::max<qsizetype>(0, sink_->bufferSize() - sink_->bytesFree()) / kFrameBytes;
      return std::max<std::int64_t>(0, position_ - buffered);
    }
    if (silentSince_) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - *silentSince_;
      return silentFrom_ + framesOf(elapsed.count());
    }
    return position_;
  }

  void feed() {
    if (playing_ && sink_) {
      const QAudio::Error error = sink_->error();
      if (error == QAudio::OpenError || error == QAudio::FatalError || error == QAudio::IOError) {
        // The output went away while playing: go on silently from what was heard.
        const std::int64_t heard = heardFrame();
        stopSound();
        position_ = heard;
        if (mix_) mix_->seek(position_);
        silentSince_ = std::chrono::steady_clock::now();
        silentFrom_ = position_;
      } else {
        write(static_cast<int>(sink_->bytesFree() / kFrameBytes));
        // With the buffer just filled, the next pieces' files open now rather than when the
        // stream reaches them.
        if (mix_) mix_->openAhead(position_ + kOpenAhead);
        countOpens();
      }
    }
    publish();
  }

  void write(int frames) {
    while (frames > 0) {
      const int count = std::min(frames, kMixFrames);
      samples_.assign(static_cast<std::size_t>(count) * kFormat.channels, 0.0f);
      if (mix_ && !muted_) {
        const AudioSamples run = mix_->next(count);
        if (run.isValid()) std::copy_n(run.floats(), run.frameCount() * kFormat.channels, samples_.begin());
      } else if (mix_) {
        mix_->next(count);  // the stream moves on unheard
      }
      const qint64 bytes = static_cast<qint64>(count) * kFrameBytes;
      const qint64 written = io_->write(reinterpret_cast<const char*>(samples_.data()), bytes);
      const std::int64_t accepted = std::max<qint64>(0, written) / kFrameBytes;
      position_ += accepted;
      if (accepted < count) {
        // The output took less than it offered: what it did not take is mixed again next time.
        if (mix_) mix_->seek(position_);
        break;
      }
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
  std::int64_t position_ = 0;  // the frame of the next sample handed over
  std::unique_ptr<QAudioSink> sink_;
  QIODevice* io_ = nullptr;  // the sink's, valid while it runs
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

double TimelineAudioOutput::currentTime() const {
  if (!hasItem_) return std::numeric_limits<double>::quiet_NaN();
  if (shared_->appliedSequence.load() < positionSequence_) return positionTime_;
  return static_cast<double>(shared_->heardFrame.load()) / kFormat.sampleRate;
}

int TimelineAudioOutput::decoderOpenCount() const { return shared_->decoderOpens.load(); }
int TimelineAudioOutput::soundStartCount() const { return shared_->soundStarts.load(); }
bool TimelineAudioOutput::isSoundRunning() const { return shared_->soundRunning.load(); }

}  // namespace vorna
