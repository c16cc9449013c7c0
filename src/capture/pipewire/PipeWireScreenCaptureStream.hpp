#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "capture/ScreenCaptureStream.hpp"

namespace vorna::pipewire {

class PipeWireVideoReader;

// A screen stream that reads one PipeWire video node, as a screen cast portal hands it out:
// a connection of its own to the PipeWire daemon (through the file descriptor the portal
// opened) and one thread of its own running that connection's loop.
//
// - Frames in BGRx, RGBx, BGRA or RGBA, in shared-memory buffers, are placed into the
//   configured frame size as X11 frames are (aspect fit into the top left, the rest black),
//   made opaque and stamped with `MediaClock` when they arrive.
// - The node's size may change at any time (a shared window resized); the next frames have
//   the new content size.
// - At most one frame per configured interval is delivered; a frame that arrives sooner, or
//   finds every pooled buffer held (counted as a drop), is released unread.
// - The node going away (the window closed, the user stopped sharing) or the connection
//   failing stops the stream with the text of the source's kind.
//
// `update` and `stop` are called from the owner's thread; handlers run on the stream's thread.
class PipeWireScreenCaptureStream final : public ScreenCaptureStream {
 public:
  // Takes `pipeWireFd` (closed on every path) and starts reading node `nodeId` through it.
  // `filter` says only which kind of source the node shows. Throws `ScreenCaptureStreamError`
  // (nothing left running) when the connection cannot be made.
  PipeWireScreenCaptureStream(int pipeWireFd, std::uint32_t nodeId, const ScreenContentFilter& filter,
                              const ScreenStreamConfiguration& configuration, ScreenStreamHandlers handlers);
  ~PipeWireScreenCaptureStream() override;

  // The node stays the same: only the configuration of `update` is taken.
  void update(const ScreenContentFilter& filter, const ScreenStreamConfiguration& configuration) override;
  void stop() override;
  std::int64_t droppedFrameCount() const override;

 private:
  void run(std::stop_token stopToken);

  std::unique_ptr<PipeWireVideoReader> reader_;  // the thread's alone once it runs, apart from its wake-up
  // Declared last: stops (joins) before the state it uses goes away.
  std::jthread thread_;
};

}  // namespace vorna::pipewire
