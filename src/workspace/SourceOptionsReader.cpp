#include "workspace/SourceOptionsReader.hpp"

#include <iterator>

#include "concurrency/Promises.hpp"
#include "concurrency/SerialTaskQueue.hpp"

namespace vorna {

namespace {

// Runs `read` on `queue` and finishes the returned future with its list; a listing that
// throws gives an empty one, as a server that cannot be reached does.
template <class T, class Read>
QFuture<std::vector<T>> listOn(SerialTaskQueue& queue, Read read) {
  auto promise = startedPromise<std::vector<T>>();
  QFuture<std::vector<T>> future = promise->future();
  queue.run([promise, read = std::move(read)] {
    try {
      promise->addResult(read());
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

SourceOptionsReader::~SourceOptionsReader() = default;

QFuture<std::vector<CaptureSourceOption>> SourceOptionsReader::sourceOptions() {
  return listOn<CaptureSourceOption>(*screens_, [&catalog = catalog_] {
    std::vector<CaptureSourceOption> options = catalog.screenSourceOptions();
    std::vector<CaptureSourceOption> cameras = catalog.cameraSourceOptions();
    options.insert(options.end(), std::make_move_iterator(cameras.begin()), std::make_move_iterator(cameras.end()));
    return options;
  });
}

QFuture<std::vector<AudioInputDefinition>> SourceOptionsReader::audioInputOptions() {
  return listOn<AudioInputDefinition>(*microphones_, [&catalog = catalog_] { return catalog.audioInputOptions(); });
}

}  // namespace vorna
