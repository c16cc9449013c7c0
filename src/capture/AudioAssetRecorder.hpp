#pragma once

#include <filesystem>
#include <memory>

#include "capture/AudioSampleBufferAssetWriter.hpp"
#include "capture/MicrophoneCaptureBackend.hpp"
#include "capture/SourceAssetRecorder.hpp"
#include "concurrency/MainThreadQueue.hpp"
#include "concurrency/SerialTaskQueue.hpp"
#include "document/AudioInputDefinition.hpp"

namespace vorna {

// Records the selected microphone into an M4A file: a microphone stream of its own whose runs
// go straight into an `AudioSampleBufferAssetWriter` on the stream's thread (the writer locks
// itself). The file's timeline starts at the first run's media-clock timestamp.
//
// Reports to `onInterruption`, on the main thread, while the recorder exists: a stream that
// failed ("the sound server's text", or "Audio capture stopped unexpectedly." when it gives
// none), a suspended microphone ("Audio capture was interrupted."), and a file that cannot be
// written ("Audio recording output could not be attached."). Nothing is stopped by a report.
//
// Threads: creation, `start`, `finish` and release on the main thread. Starting and stopping
// the stream and closing the file run on the recorder's own task queue, so the main thread
// never waits for the sound server there; only creation waits for it (bounded).
class AudioAssetRecorder final : public SourceAssetRecorder, public std::enable_shared_from_this<AudioAssetRecorder> {
 public:
  // Attaches the microphone `input.id` (only the identifier is used) and prepares the writer
  // of `outputURL` (no file yet). Throws `CaptureRecordingError::audioInputRejected` or
  // `audioOutputRejected` from the backend.
  static std::shared_ptr<AudioAssetRecorder> create(MicrophoneCaptureBackend& backend,
                                                    const AudioInputDefinition& input, std::filesystem::path outputURL,
                                                    AudioInterruptionCallback onInterruption);

  ~AudioAssetRecorder() override;
  AudioAssetRecorder(const AudioAssetRecorder&) = delete;
  AudioAssetRecorder& operator=(const AudioAssetRecorder&) = delete;

  // Starts the stream; never fails (a stream that fails is reported instead).
  QFuture<void> start() override;
  // Stops the stream and closes the file.
  QFuture<void> finish() override;

  const std::filesystem::path& outputURL() const { return assetWriter_->outputPath(); }

 private:
  explicit AudioAssetRecorder(AudioInterruptionCallback onInterruption);
  // Hands `message` to the recorder's `onInterruption` on the main thread while the recorder
  // exists; any thread.
  static void report(const MainThreadQueue::Handle& reports, AudioAssetRecorder* recorder, std::string message);

  const AudioInterruptionCallback onInterruption_;
  std::shared_ptr<AudioSampleBufferAssetWriter> assetWriter_;
  std::shared_ptr<MicrophoneStream> stream_;
  MainThreadQueue reports_;
  // Declared last: drains (stops the stream, closes the file) before the rest goes.
  std::unique_ptr<SerialTaskQueue> sessionQueue_;
};

}  // namespace vorna
