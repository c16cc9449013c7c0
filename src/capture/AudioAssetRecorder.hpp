#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

#include "capture/AudioSampleBufferAssetWriter.hpp"
#include "capture/MicrophoneCaptureBackend.hpp"
#include "capture/SourceAssetRecorder.hpp"
#include "capture/TakeTimeline.hpp"
#include "concurrency/MainThreadQueue.hpp"
#include "concurrency/SerialTaskQueue.hpp"
#include "document/AudioInputDefinition.hpp"

namespace vorna {

// Records the selected microphone into an M4A file: a microphone stream of its own whose runs
// go straight into an `AudioSampleBufferAssetWriter` on the stream's thread (the writer locks
// itself). The file's timeline is the take's (`TakeTimeline`; without one it starts at the
// first run's media-clock timestamp).
//
// Reports to `onInterruption`, on the main thread, while the recorder exists: a stream that
// failed ("The microphone was disconnected.", "The sound server stopped.", else the sound
// server's text, or "Audio capture stopped unexpectedly." when it gives none), a stalled
// microphone ("Audio capture was interrupted.": suspended, or no samples while started for
// longer than the sound server can hold them (`MicrophoneStream::longestHeld`) and
// `kInterruptionTimeout` more, so that sound that comes late - a server or a stream thread that
// stood still a while on a busy machine - never ends a take; once per stall, again only after
// samples came back),
// and a file that cannot be written ("Audio recording output could not be attached."). Nothing
// is stopped by a report. Sound captured up to the stop that never came (the stop gave up
// waiting for it) is told by `soundMissingAtEnd` once the recorder has finished, for the take's
// end to say so.
//
// Threads: creation, `start`, `finish` and release on the main thread. Starting and stopping
// the stream, closing the file and, every tenth of a second while started, the writer's
// catching up with the clock (`AudioSampleBufferAssetWriter::catchUp`) run on the recorder's
// own task queue, so the main thread never waits for the sound server or the encoder there;
// only creation waits for it (bounded).
class AudioAssetRecorder final : public SourceAssetRecorder, public std::enable_shared_from_this<AudioAssetRecorder> {
 public:
  // Attaches the microphone `input.id` (only the identifier is used) and prepares the writer
  // of `outputURL` (no file yet). Throws `CaptureRecordingError::audioInputRejected` or
  // `audioOutputRejected` from the backend.
  static std::shared_ptr<AudioAssetRecorder> create(MicrophoneCaptureBackend& backend,
                                                    const AudioInputDefinition& input, std::filesystem::path outputURL,
                                                    AudioInterruptionCallback onInterruption,
                                                    std::shared_ptr<const TakeTimeline> take = nullptr);

  // How much longer than the sound server can hold them a started microphone may go without
  // samples before it counts as interrupted.
  static constexpr std::chrono::milliseconds kInterruptionTimeout{2000};

  ~AudioAssetRecorder() override;
  AudioAssetRecorder(const AudioAssetRecorder&) = delete;
  AudioAssetRecorder& operator=(const AudioAssetRecorder&) = delete;

  // Starts the stream; never fails (a stream that fails is reported instead).
  QFuture<void> start() override;
  // Stops the stream and closes the file.
  QFuture<void> finish() override;
  std::optional<WriterFinishStatus> fileStatus() const override { return assetWriter_->finishStatus(); }
  // The silence the writer put at the file's end, when the stream's stop gave up waiting for
  // the sound captured up to it (`MicrophoneStream::stop`).
  double soundMissingAtEnd() const override { return soundMissingAtEnd_->load(); }
  std::vector<SoundGap> soundGaps() const override { return assetWriter_->soundGaps(); }

  const std::filesystem::path& outputURL() const { return assetWriter_->outputPath(); }

 private:
  explicit AudioAssetRecorder(AudioInterruptionCallback onInterruption);
  // Hands `message` to the recorder's `onInterruption` on the main thread while the recorder
  // exists; any thread.
  static void report(const MainThreadQueue::Handle& reports, AudioAssetRecorder* recorder, std::string message);
  // The watchdog's tick, on the main thread.
  void checkForStall();

  // When the last samples came and whether the current stall was reported; written by the
  // stream's thread and the main thread.
  struct Liveness {
    std::atomic<std::int64_t> lastSamplesAt{0};  // media clock
    std::atomic<bool> stallReported{false};
  };

  const AudioInterruptionCallback onInterruption_;
  const std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
  // Written by `finish`'s task on the recorder's queue, read on the main thread once it ended.
  const std::shared_ptr<std::atomic<double>> soundMissingAtEnd_ = std::make_shared<std::atomic<double>>(0.0);
  // Main thread only: the watchdog runs between `start` and `finish`.
  std::unique_ptr<QObject> watchdogContext_;
  std::int64_t lastStallCheckAt_ = 0;  // media clock
  std::int64_t stallAfter_ = 0;        // microseconds without samples
  std::shared_ptr<AudioSampleBufferAssetWriter> assetWriter_;
  std::shared_ptr<MicrophoneStream> stream_;
  MainThreadQueue reports_;
  // Declared last: drains (stops the stream, closes the file) before the rest goes.
  std::unique_ptr<SerialTaskQueue> sessionQueue_;
};

}  // namespace vorna
