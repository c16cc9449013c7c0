#include "workspace/SourceOptionsReader.hpp"

#include <iterator>

#include "concurrency/Promises.hpp"
#include "concurrency/SerialTaskQueue.hpp"

namespace vorna {

namespace {

// Runs `read` on `queue` and finishes the returned future with its list; a listing that
// throws, or that has not begun when `stop` is requested, gives an empty one, as a server
// that cannot be reached does.
template <class T, class Read>
QFuture<std::vector<T>> listOn(SerialTaskQueue& queue, std::stop_token stop, Read read) {
  auto promise = startedPromise<std::vector<T>>();
  QFuture<std::vector<T>> future = promise->future();
  queue.run([promise, stop = std::move(stop), read = std::move(read)] {
    try {
      promise->addResult(stop.stop_requested() ? std::vector<T>{} : read(stop));
    } catch (...) {
      promise->addResult(std::vector<T>{});
    }
    promise->finish();
  });
  return future;
}

}  // namespace

SourceOptionsReader::SourceOptionsReader(const CaptureSourceCatalog& catalog)
    : catalog_(catalog),
      screens_(std::make_unique<SerialTaskQueue>()),
      microphones_(std::make_unique<SerialTaskQueue>()) {}

SourceOptionsReader::~SourceOptionsReader() {
  // The queues join as they go: what they still hold is given up first.
  stop_.request_stop();
}

QFuture<std::vector<CaptureSourceOption>> SourceOptionsReader::sourceOptions() {
  return listOn<CaptureSourceOption>(*screens_, stop_.get_token(), [&catalog = catalog_](const std::stop_token&) {
    std::vector<CaptureSourceOption> options = catalog.screenSourceOptions();
    std::vector<CaptureSourceOption> cameras = catalog.cameraSourceOptions();
    options.insert(options.end(), std::make_move_iterator(cameras.begin()), std::make_move_iterator(cameras.end()));
    return options;
  });
}

QFuture<std::vector<AudioInputDefinition>> SourceOptionsReader::audioInputOptions() {
  return listOn<AudioInputDefinition>(*microphones_, stop_.get_token(), [&catalog = catalog_](std::stop_token stop) {
    return catalog.audioInputOptions(std::move(stop));
  });
}

}  // namespace vorna
