#include "capture/pipewire/PipeWireSourceProbe.hpp"

#include <condition_variable>
#include <mutex>

#include "capture/pipewire/PipeWireScreenCaptureStream.hpp"

namespace vorna::pipewire {

namespace {

// What the stream told, under its lock.
struct Findings {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<PipeWireSourceSize> size;  // guarded by lock
  bool stopped = false;                    // guarded by lock
};

}  // namespace

std::optional<PipeWireSourceSize> probePipeWireSourceSize(int fd, std::uint32_t nodeId, ScreenContentFilter::Kind kind,
                                                          std::chrono::milliseconds bound) {
  Findings findings;
  // The frames themselves are not looked at: the smallest size and one buffer make them cheap.
  ScreenStreamConfiguration configuration;
  configuration.width = 2;
  configuration.height = 2;
  configuration.queueDepth = 1;
  ScreenStreamHandlers handlers;
  handlers.onFrame = [](ScreenFrame) {};
  handlers.onStopped = [&findings](const std::string&) {
    const std::lock_guard guard(findings.lock);
    findings.stopped = true;
    findings.changed.notify_all();
  };
  PipeWireStreamOptions options;
  options.agreementBound = bound;
  options.pictureBound = bound;
  options.onSourceSize = [&findings](const PipeWireSourceSize& size) {
    const std::lock_guard guard(findings.lock);
    findings.size = size;
    findings.changed.notify_all();
  };
  const ScreenContentFilter filter =
      kind == ScreenContentFilter::Kind::window ? ScreenContentFilter::window(0) : ScreenContentFilter::display(0, {});
  std::optional<PipeWireScreenCaptureStream> stream;
  try {
    stream.emplace(fd, nodeId, filter, configuration, std::move(handlers), std::move(options));
  } catch (const ScreenCaptureStreamError&) {
    return std::nullopt;
  }
  // The stream stops by itself at its bounds; this wait is only a backstop past them.
  std::unique_lock guard(findings.lock);
  findings.changed.wait_for(guard, 2 * bound + std::chrono::seconds(1),
                            [&findings] { return findings.stopped || (findings.size && findings.size->fromPicture); });
  const std::optional<PipeWireSourceSize> size = findings.size;
  guard.unlock();
  stream->stop();  // joins: nothing of `findings` is used after this
  return size;
}

}  // namespace vorna::pipewire
