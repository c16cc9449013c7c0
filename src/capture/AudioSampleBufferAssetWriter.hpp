#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "capture/CaptureRecordingError.hpp"
#include "capture/WriterFinishStatus.hpp"
#include "media/AudioSamples.hpp"

namespace vorna {

class AudioFileWriter;

// Writes the microphone's AAC file (M4A: 2 channels, 44,100 Hz, 128,000 bit/s) from runs of
// samples stamped by the media clock. One writer writes one file.
//
// Lifecycle: idle (created; no file) -> writing (set up at the first valid run, whose timestamp
// starts the file's timeline) -> finishing (`finish` called) -> finished. A failed set-up or
// write leads to a dead state: every later run is dropped.
//
// Threads: `append` is called from one capture thread; it takes the writer's lock itself and
// encodes there (audio is cheap; input of any rate, channel count and sample format is
// resampled and re-blocked to the encoder's frame size). `finish` is called from the owner's
// thread; it takes the lock, so a run is either encoded before the input is marked finished or
// dropped. The stream is continuous: samples follow each other without gaps, whatever the
// runs' timestamps say.
class AudioSampleBufferAssetWriter {
 public:
  // Told once when the file cannot be set up or later cannot be written or closed:
  // `audioOutputRejected`. Called on the thread of the failing call without the writer's lock
  // held; the handler must not destroy the writer.
  using FailureHandler = std::function<void(const CaptureRecordingError&)>;

  // Touches no file.
  explicit AudioSampleBufferAssetWriter(std::filesystem::path outputPath, FailureHandler onFailure = {});
  // Finishes the file when the owner has not.
  ~AudioSampleBufferAssetWriter();
  AudioSampleBufferAssetWriter(const AudioSampleBufferAssetWriter&) = delete;
  AudioSampleBufferAssetWriter& operator=(const AudioSampleBufferAssetWriter&) = delete;

  const std::filesystem::path& outputPath() const { return outputPath_; }

  // Invalid runs (no frames, no channels or no rate) are dropped.
  void append(const AudioSamples& samples);

  // Closes the file. The result is ready when this returns: `noFile` when nothing ever arrived,
  // `failed` when the writer is dead or closing failed. Calling it again returns the same result.
  std::shared_future<WriterFinishStatus> finish();

  // The media-clock timestamp at which the file's timeline starts; empty until the first run.
  std::optional<std::int64_t> startTimestamp() const;

 private:
  const std::filesystem::path outputPath_;
  const FailureHandler onFailure_;

  mutable std::mutex lock_;
  // Guarded by lock_:
  bool isFinishing_ = false;
  std::unique_ptr<AudioFileWriter> file_;
  std::optional<std::int64_t> firstTimestamp_;

  std::promise<WriterFinishStatus> done_;
  const std::shared_future<WriterFinishStatus> result_;
};

}  // namespace vorna
