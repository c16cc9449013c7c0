/*
 * Wraps blocking media reads as futures. A call without a file gets a finished future at once; the
 * others go through `readOn`, which queues the read on the probe or the waveform thread and turns
 * an exception into a fallback value. Tasks own their path and stop token, so they hold no
 * reference to the worker.
 */
#include "workspace/MediaProbeWorker.hpp"

#include "concurrency/Promises.hpp"
#include "concurrency/SerialTaskQueue.hpp"
#include "workspace/InterruptedTake.hpp"
#include "workspace/RecordedVideoProbe.hpp"
#include "workspace/WorkspaceErrorText.hpp"

namespace vorna {

namespace {

// Runs `read` on `queue` (made on first use) and finishes the returned future with its value.
// A read that throws finishes it with `fallback`.
template <class T, class Read>
QFuture<T> readOn(std::unique_ptr<SerialTaskQueue>& queue, T fallback, Read read) {
  if (!queue) queue = std::make_unique<SerialTaskQueue>();
  auto promise = startedPromise<T>();
  QFuture<T> future = promise->future();
  queue->run([promise, fallback = std::move(fallback), read = std::move(read)]() mutable {
    try {
      promise->addResult(read());
    } catch (...) {
      // The fallback is moved out of the lambda's own copy, which is why the lambda is `mutable`.
      promise->addResult(std::move(fallback));
    }
    // Reached after either result, so a read that throws cannot leave its future waiting.
    promise->finish();
  });
  return future;
}

template <class T>
QFuture<T> finishedWith(T value) {
  auto promise = startedPromise<T>();
  promise->addResult(std::move(value));
  promise->finish();
  return promise->future();
}

}  // namespace

MediaProbeWorker::MediaProbeWorker() = default;

MediaProbeWorker::~MediaProbeWorker() {
  // Must come before the joins: otherwise the destructor would wait for a long waveform to be read
  // to its end.
  stop_.request_stop();
  // The queues join here, waveforms first: a waveform ends at its next run of samples.
  waveforms_.reset();
  probes_.reset();
}

QFuture<bool> MediaProbeWorker::hasPlayableVideo(std::optional<std::filesystem::path> file) {
  if (!file) return finishedWith(false);
  // The `vorna::` is needed: inside the class the bare name finds this method, not the free
  // function.
  return readOn(probes_, false, [file = std::move(*file)] { return vorna::hasPlayableVideo(file); });
}

QFuture<RecordedVideoCheck> MediaProbeWorker::checkRecordedVideo(std::optional<std::filesystem::path> file) {
  if (!file) return finishedWith(RecordedVideoCheck::unusable);
  return readOn(probes_, RecordedVideoCheck::unreadable,
                [file = std::move(*file)] { return vorna::checkRecordedVideo(file); });
}

QFuture<TakeFileReading> MediaProbeWorker::readTakeFile(std::optional<std::filesystem::path> file) {
  if (!file) return finishedWith(TakeFileReading::missing());
  // The optional is passed on whole, as the free `readTakeFile` takes one. Its fallback is a
  // reading too, so an exception counts as unreadable, not as missing.
  return readOn(probes_, TakeFileReading::unreadable(kUnknownErrorText),
                [file = std::move(file)] { return vorna::readTakeFile(file); });
}

QFuture<std::optional<AudioWaveform>> MediaProbeWorker::extractAudioWaveform(
    std::optional<std::filesystem::path> file) {
  if (!file) return finishedWith(std::optional<AudioWaveform>());
  return readOn(waveforms_, std::optional<AudioWaveform>(), [file = std::move(*file), stop = stop_.get_token()] {
    return vorna::extractAudioWaveform(file, stop);
  });
}

}  // namespace vorna
