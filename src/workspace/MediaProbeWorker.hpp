#pragma once

#include <QFuture>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

#include "workspace/AudioWaveform.hpp"
#include "workspace/InterruptedTake.hpp"
#include "workspace/RecordedVideoProbe.hpp"

namespace vorna {

class SerialTaskQueue;

// The workspace's reading of recorded media off the main thread: the waveforms of microphone
// files, the check that a recorded video is usable and how long a take's file plays. Each kind has a thread of its own
// (made on first use), so a probe never waits behind the waveform of a long file; on each thread the files are read one
// after the other, in the order asked.
//
// Main thread: the calls are made there and return at once; the futures finish on the worker
// thread and are awaited by a coroutine on the main thread (`settled`). They carry values
// only: nothing on a worker thread refers to the workspace. Going away stops a waveform
// still being read at its next run of samples (its future then finishes with none) and joins
// both threads; probes asked before finish first.
class MediaProbeWorker {
 public:
  MediaProbeWorker();
  ~MediaProbeWorker();
  MediaProbeWorker(const MediaProbeWorker&) = delete;
  MediaProbeWorker& operator=(const MediaProbeWorker&) = delete;

  // See `hasPlayableVideo` (RecordedVideoProbe.hpp); false at once for no file.
  QFuture<bool> hasPlayableVideo(std::optional<std::filesystem::path> file);
  // See `checkRecordedVideo` (RecordedVideoProbe.hpp); unusable at once for no file.
  QFuture<RecordedVideoCheck> checkRecordedVideo(std::optional<std::filesystem::path> file);
  // See `readTakeFile` (InterruptedTake.hpp); missing at once for no file.
  QFuture<TakeFileReading> readTakeFile(std::optional<std::filesystem::path> file);
  // See `extractAudioWaveform` (AudioWaveform.hpp); none at once for no file.
  QFuture<std::optional<AudioWaveform>> extractAudioWaveform(std::optional<std::filesystem::path> file);

 private:
  std::stop_source stop_;
  std::unique_ptr<SerialTaskQueue> probes_;
  std::unique_ptr<SerialTaskQueue> waveforms_;
};

}  // namespace vorna
