#include "capture/AudioAssetRecorder.hpp"

#include <QTimer>
#include <utility>

#include "capture/CaptureRecordingError.hpp"
#include "capture/CaptureRuntimeErrorMessage.hpp"
#include "media/MediaClock.hpp"

namespace vorna {

namespace {
constexpr int kStallCheckIntervalMs = 250;
// How often the writer is asked to write what came due meanwhile: well within a fragment of
// the file (0.4 s), so the file on disk trails the sound that came by no more than the screen's
// does.
constexpr int kCatchUpIntervalMs = 100;
// A stall check this late says nothing about the stream.
constexpr std::int64_t kStarvedCheckGapUs = 1'000'000;
}  // namespace

AudioAssetRecorder::AudioAssetRecorder(AudioInterruptionCallback onInterruption)
    : onInterruption_(std::move(onInterruption)), sessionQueue_(std::make_unique<SerialTaskQueue>()) {}

std::shared_ptr<AudioAssetRecorder> AudioAssetRecorder::create(MicrophoneCaptureBackend& backend,
                                                               const AudioInputDefinition& input,
                                                               std::filesystem::path outputURL,
                                                               AudioInterruptionCallback onInterruption,
                                                               std::shared_ptr<const TakeTimeline> take) {
  std::shared_ptr<AudioAssetRecorder> recorder(new AudioAssetRecorder(std::move(onInterruption)));
  AudioAssetRecorder* const self = recorder.get();
  const MainThreadQueue::Handle reports = recorder->reports_.handle();
  // The writer reports its own failure on whichever thread fails; it goes to the main thread too.
  recorder->assetWriter_ = std::make_shared<AudioSampleBufferAssetWriter>(
      std::move(outputURL),
      [reports, self](const CaptureRecordingError& error) { report(reports, self, error.errorDescription()); },
      std::move(take));
  const std::weak_ptr<AudioSampleBufferAssetWriter> writer = recorder->assetWriter_;
  const std::shared_ptr<Liveness> liveness = recorder->liveness_;
  MicrophoneStreamHandlers handlers{
      .onSamples =
          [writer, liveness](const AudioSamples& samples) {
            liveness->lastSamplesAt.store(MediaClock::nowMicroseconds());
            liveness->stallReported.store(false);
            // The stream stops before the writer goes, so the writer is there while runs come.
            if (const auto target = writer.lock()) target->append(samples);
          },
      .onFailed = [reports, self](
                      std::optional<std::string> text) { report(reports, self, microphoneRuntimeErrorMessage(text)); },
      .onSuspended =
          [reports, self, liveness] {
            // A suspension is the stall's one report; the watchdog stays quiet until samples return.
            if (!liveness->stallReported.exchange(true)) report(reports, self, kAudioInterruptedMessage);
          },
  };
  recorder->stream_ = backend.open(input.id, std::move(handlers));
  recorder->stallAfter_ =
      std::chrono::duration_cast<std::chrono::microseconds>(recorder->stream_->longestHeld() + kInterruptionTimeout)
          .count();
  return recorder;
}

AudioAssetRecorder::~AudioAssetRecorder() {
  watchdogContext_.reset();
  // Stop the stream before the writer goes, then let the writer close its file.
  sessionQueue_.reset();
  stream_.reset();
}

void AudioAssetRecorder::report(const MainThreadQueue::Handle& reports, AudioAssetRecorder* recorder,
                                std::string message) {
  // The queue belongs to the recorder: the report runs only while the recorder exists.
  reports.post([recorder, message = std::move(message)] {
    if (recorder->onInterruption_) recorder->onInterruption_(message);
  });
}

void AudioAssetRecorder::checkForStall() {
  const std::int64_t now = MediaClock::nowMicroseconds();
  // A check far behind its interval means this process was starved (a busy machine): the
  // stream's thread had no chance to deliver either, so only a check on time gives a verdict.
  const std::int64_t sinceLastCheck = now - std::exchange(lastStallCheckAt_, now);
  if (sinceLastCheck > kStarvedCheckGapUs) return;
  // Sound the server still holds may come, however late: only a silence longer than it can
  // hold says that the stream ended without a word.
  const std::int64_t silent = now - liveness_->lastSamplesAt.load();
  if (silent <= stallAfter_) return;
  if (!liveness_->stallReported.exchange(true)) report(reports_.handle(), this, kAudioInterruptedMessage);
}

QFuture<void> AudioAssetRecorder::start() {
  // The watchdog counts from the start: a stream that never delivers is a stall too.
  liveness_->lastSamplesAt.store(MediaClock::nowMicroseconds());
  if (!watchdogContext_) {
    watchdogContext_ = std::make_unique<QObject>();
    auto* timer = new QTimer(watchdogContext_.get());
    timer->setInterval(kStallCheckIntervalMs);
    QObject::connect(timer, &QTimer::timeout, watchdogContext_.get(), [this] { checkForStall(); });
    timer->start();
    // The writer catches up on the recorder's queue, never on the main thread; one at a time,
    // so a queue held up (a slow stream start) gathers no backlog of them.
    auto* catchUp = new QTimer(watchdogContext_.get());
    catchUp->setInterval(kCatchUpIntervalMs);
    const std::shared_ptr<AudioSampleBufferAssetWriter> writer = assetWriter_;
    const std::shared_ptr<std::atomic<bool>> pending = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(catchUp, &QTimer::timeout, watchdogContext_.get(), [this, writer, pending] {
      if (pending->exchange(true)) return;
      sessionQueue_->run([writer, pending] {
        pending->store(false);
        writer->catchUp();
      });
    });
    catchUp->start();
  }
  // The task holds what it uses, never the recorder, so the recorder is not released there.
  const std::shared_ptr<MicrophoneStream> stream = stream_;
  const std::shared_ptr<Liveness> liveness = liveness_;
  return sessionQueue_->run([stream, liveness] {
    try {
      stream->start();
      // The stall clock counts from the started stream: starting may take long on a busy machine.
      liveness->lastSamplesAt.store(MediaClock::nowMicroseconds());
    } catch (const std::exception&) {
      // Never fails: a stream that fails reports it.
    }
  });
}

QFuture<void> AudioAssetRecorder::finish() {
  watchdogContext_.reset();
  const std::shared_ptr<MicrophoneStream> stream = stream_;
  const std::shared_ptr<AudioSampleBufferAssetWriter> writer = assetWriter_;
  const std::shared_ptr<std::atomic<double>> missing = soundMissingAtEnd_;
  return sessionQueue_->run([stream, writer, missing] {
    try {
      // Sound that came late is in the file up to the stop; silence there is missing sound
      // only where the stop gave up waiting for it.
      const bool came = stream->stop();
      writer->finish().wait();
      if (!came) missing->store(writer->silenceAtEnd());
    } catch (const std::exception&) {
      // Never fails: the file is as complete as the writer could make it.
    }
  });
}

}  // namespace vorna
