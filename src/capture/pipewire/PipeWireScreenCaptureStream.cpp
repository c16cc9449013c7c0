/*
 * Runs a PipeWire reader's loop on its own thread, from construction until the source ends or
 * `stop` is called.
 */
#include "capture/pipewire/PipeWireScreenCaptureStream.hpp"

#include <utility>

#include "capture/pipewire/PipeWireVideoReader.hpp"
#include "concurrency/ThreadPriority.hpp"

namespace vorna::pipewire {

PipeWireScreenCaptureStream::PipeWireScreenCaptureStream(int pipeWireFd, std::uint32_t nodeId,
                                                         const ScreenContentFilter& filter,
                                                         const ScreenStreamConfiguration& configuration,
                                                         ScreenStreamHandlers handlers, PipeWireStreamOptions options)
    : reader_(std::make_unique<PipeWireVideoReader>(pipeWireFd, nodeId, filter.kind, configuration, std::move(handlers),
                                                    std::move(options))) {
  // The reader has connected in the initializer above, so a failed connection throws before any
  // thread exists.
  thread_ = std::jthread([this](std::stop_token stopToken) { run(std::move(stopToken)); });
}

PipeWireScreenCaptureStream::~PipeWireScreenCaptureStream() { stop(); }

void PipeWireScreenCaptureStream::update(const ScreenContentFilter&, const ScreenStreamConfiguration& configuration) {
  // Only stored under the reader's lock; the stream's thread applies it before it next places a
  // picture.
  reader_->setConfiguration(configuration);
}

void PipeWireScreenCaptureStream::stop() {
  // Already joined by an earlier `stop`: the destructor then has nothing to do.
  if (!thread_.joinable()) return;
  thread_.request_stop();
  // The loop sleeps without a timeout and checks the token only between iterations, so the wake-up
  // must follow the request or the join could hang.
  reader_->wake();
  thread_.join();
}

std::int64_t PipeWireScreenCaptureStream::droppedFrameCount() const { return reader_->droppedCount(); }

void PipeWireScreenCaptureStream::run(std::stop_token stopToken) {
  nameCurrentThread("screen-grab");
  raiseThreadPriority(ThreadPriority::capture);
  reader_->run(stopToken);
}

}  // namespace vorna::pipewire
