#include "capture/AudioAssetRecorder.hpp"

#include <utility>

#include "capture/CaptureRecordingError.hpp"
#include "capture/CaptureRuntimeErrorMessage.hpp"
#include "capture/MainThreadCompletion.hpp"

namespace vorna {

AudioAssetRecorder::AudioAssetRecorder(AudioInterruptionCallback onInterruption)
    : onInterruption_(std::move(onInterruption)), sessionQueue_(std::make_unique<SerialTaskQueue>()) {}

std::shared_ptr<AudioAssetRecorder> AudioAssetRecorder::create(MicrophoneCaptureBackend& backend,
                                                               const AudioInputDefinition& input,
                                                               std::filesystem::path outputURL,
                                                               AudioInterruptionCallback onInterruption) {
  std::shared_ptr<AudioAssetRecorder> recorder(new AudioAssetRecorder(std::move(onInterruption)));
  const std::weak_ptr<AudioAssetRecorder> weak = recorder;
  // The writer reports its own failure on whichever thread fails; it goes to the main thread too.
  recorder->assetWriter_ = std::make_shared<AudioSampleBufferAssetWriter>(
      std::move(outputURL), [weak](const CaptureRecordingError& error) { report(weak, error.errorDescription()); });
  const std::weak_ptr<AudioSampleBufferAssetWriter> writer = recorder->assetWriter_;
  MicrophoneStreamHandlers handlers{
      .onSamples =
          [writer](const AudioSamples& samples) {
            // The stream stops before the writer goes, so the writer is there while runs come.
            if (const auto target = writer.lock()) target->append(samples);
          },
      .onFailed = [weak](std::optional<std::string> text) { report(weak, microphoneRuntimeErrorMessage(text)); },
      .onSuspended = [weak] { report(weak, kAudioInterruptedMessage); },
  };
  recorder->stream_ = backend.open(input.id, std::move(handlers));
  return recorder;
}

AudioAssetRecorder::~AudioAssetRecorder() {
  // Stop the stream before the writer goes, then let the writer close its file.
  sessionQueue_.reset();
  stream_.reset();
}

void AudioAssetRecorder::report(const std::weak_ptr<AudioAssetRecorder>& recorder, std::string message) {
  // Only the main thread ever locks the recorder, so the recorder is released there.
  postToMainThread([recorder, message = std::move(message)] {
    const auto self = recorder.lock();
    if (self && self->onInterruption_) self->onInterruption_(message);
  });
}

QFuture<void> AudioAssetRecorder::start() {
  // The task holds what it uses, never the recorder, so the recorder is not released there.
  const std::shared_ptr<MicrophoneStream> stream = stream_;
  return relayedToMainThread(sessionQueue_->run([stream] { stream->start(); }), /*keepFailure=*/false);
}

QFuture<void> AudioAssetRecorder::finish() {
  const std::shared_ptr<MicrophoneStream> stream = stream_;
  const std::shared_ptr<AudioSampleBufferAssetWriter> writer = assetWriter_;
  return relayedToMainThread(sessionQueue_->run([stream, writer] {
    stream->stop();
    writer->finish().wait();
  }),
                             /*keepFailure=*/false);
}

}  // namespace vorna
