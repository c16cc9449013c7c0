#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "capture/ScreenCaptureStream.hpp"
#include "capture/pipewire/PipeWireStreamOptions.hpp"

namespace vorna::pipewire {

class PipeWireVideoReader;

// A screen stream that reads one PipeWire video node, as a screen cast portal hands it out:
// a connection of its own to the PipeWire daemon (through the file descriptor the portal
// opened) and one thread of its own running that connection's loop.
//
// - Frames in BGRx, RGBx, BGRA or RGBA, in shared-memory buffers, are placed into the
//   configured frame size as X11 frames are (aspect fit into the top left, the rest black),
//   made opaque and stamped with the `MediaClock` time of their slot (below). A buffer with a video
//   crop region shows only that region (a window inside a larger buffer); an empty, too small
//   or corrupted buffer shows nothing and is skipped.
// - The node's size may change at any time (a shared window resized); the next frames have
//   the new content size.
// - Frames come one per slot of the configured interval whatever the node's pace
//   (`ScreenFramePacer`), from the configuration's frame time origin, each stamped with its
//   slot's time: a node sends a picture only when its content changes, so the last picture is
//   delivered again for every slot that brought no new one. A new picture waits for its slot
//   to close (a newer one replaces it); one that finds every pooled buffer held is counted as
//   a drop, and its slot gets the last picture again.
// - The node going away (the window closed, the user stopped sharing) stops the stream with
//   the text of the source's kind; the connection failing stops it with PipeWire's own words
//   in the text. A node whose picture cannot be read here (offered only in graphics memory, or
//   with a mandatory modifier) stops the stream with a text saying so, at the latest
//   `agreementBound` after the start. A node that agrees on its format and buffers and then
//   sends no picture that can be read within `pictureBound` (a compositor that never renders
//   the output it shares) stops the stream with a text saying the desktop sent no picture of
//   the display; of a window, whose picture comes once it is painted, it says so to
//   `onWaiting` and goes on waiting. A requested stop reports nothing.
// - The source's size, as the format and then the pictures tell it, goes to `onSourceSize` and
//   to the node's share, where there is one.
// - With a node share, a stream whose own first picture has not come starts with the last
//   picture another reader of the node had, and a stream that gives up on its node (no
//   picture, none readable) tells the share (see `PipeWireVideoReader`).
// - A stream that stopped, by itself or by `stop`, is unlinked from its node at once, before
//   its owner destroys it.
//
// `update` and `stop` are called from the owner's thread; handlers run on the stream's thread.
class PipeWireScreenCaptureStream final : public ScreenCaptureStream {
 public:
  // Takes `pipeWireFd` (closed on every path) and starts reading node `nodeId` through it.
  // `filter` says only which kind of source the node shows. Throws `ScreenCaptureStreamError`
  // (nothing left running) when the connection cannot be made.
  PipeWireScreenCaptureStream(int pipeWireFd, std::uint32_t nodeId, const ScreenContentFilter& filter,
                              const ScreenStreamConfiguration& configuration, ScreenStreamHandlers handlers,
                              PipeWireStreamOptions options = {});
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
