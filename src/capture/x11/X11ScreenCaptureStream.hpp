#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "capture/ScreenCaptureStream.hpp"

namespace vorna::x11 {

class ScreenGrabber;
class ScreenGrabberReserve;

// A screen stream on an X server, with one connection and one thread of its own.
//
// - Display: the display's rectangle of the root window, read with MIT-SHM get-image (plain
//   get-image when the server offers no shared memory).
// - Window: the window is redirected with Composite and its named pixmap is read, so an
//   occluded window is still captured; the pixmap is named again after every size change.
//   A destroyed or unmapped window stops the stream with a text saying so.
// - The cursor image from XFixes is drawn where it lies over the source.
// - The thread ticks at the configured interval, on the intervals from the configuration's
//   frame time origin when it has one (else from its start), stamps each frame with
//   `MediaClock` within its tick's interval (see `GrabTicks`) and takes its buffer from a pool
//   of the configured depth; a tick that finds every buffer still held drops its frame and
//   counts it. When a grab ends past several ticks, the newest of them is grabbed at once and
//   the ones before it are passed over and counted as late.
// - Before its first tick the thread grabs once and lets the picture go, so that what a first
//   grab sets up (shared memory, a buffer touched for the first time) holds up no tick.
// - With a `reserve`, the stream starts with a grabber kept there when one is, and a stream
//   stopped by its owner keeps its grabber there (see `ScreenGrabberReserve`); one that stopped
//   on its own (a lost connection, a window gone) closes it.
//
// `update` and `stop` are called from the owner's thread; handlers run on the stream's thread.
class X11ScreenCaptureStream final : public ScreenCaptureStream {
 public:
  // Connects, finds the content and starts the thread. Throws `ScreenCaptureStreamError`
  // (nothing left running) when the server cannot be reached or the content cannot be read.
  X11ScreenCaptureStream(const std::optional<std::string>& displayName, const ScreenContentFilter& filter,
                         const ScreenStreamConfiguration& configuration, ScreenStreamHandlers handlers,
                         std::shared_ptr<ScreenGrabberReserve> reserve = nullptr);
  ~X11ScreenCaptureStream() override;

  void update(const ScreenContentFilter& filter, const ScreenStreamConfiguration& configuration) override;
  void stop() override;
  std::int64_t droppedFrameCount() const override { return dropped_.load(); }
  std::int64_t lateTickCount() const override { return late_.load(); }

 private:
  struct Settings {
    ScreenContentFilter filter;
    ScreenStreamConfiguration configuration;
  };

  void run(std::stop_token stopToken);

  const ScreenStreamHandlers handlers_;
  const std::shared_ptr<ScreenGrabberReserve> reserve_;
  std::unique_ptr<ScreenGrabber> grabber_;  // the thread's alone while it runs
  // Set by the thread: the target it read last, and whether it stopped on its own.
  std::optional<ScreenContentFilter> lastTarget_;
  bool stoppedOnItsOwn_ = false;
  std::atomic<std::int64_t> dropped_{0};
  std::atomic<std::int64_t> late_{0};

  std::mutex lock_;
  std::condition_variable_any wake_;
  std::optional<Settings> pending_;  // guarded by lock_: an update the thread has not taken yet
  Settings initial_;                 // read by the thread before its first tick

  // Declared last: stops (joins) before the state it uses goes away.
  std::jthread thread_;
};

// Starts `X11ScreenCaptureStream`s on one X display, which hand their grabbers on to each other
// through one `ScreenGrabberReserve`.
class X11ScreenCaptureStreamFactory final : public ScreenCaptureStreamFactory {
 public:
  // `displayName`: nothing for the DISPLAY of the environment.
  explicit X11ScreenCaptureStreamFactory(std::optional<std::string> displayName = std::nullopt,
                                         std::shared_ptr<ScreenGrabberReserve> reserve = nullptr);

  std::unique_ptr<ScreenCaptureStream> start(const ScreenContentFilter& filter,
                                             const ScreenStreamConfiguration& configuration,
                                             ScreenStreamHandlers handlers) override;

  const std::shared_ptr<ScreenGrabberReserve>& reserve() const { return reserve_; }

 private:
  std::optional<std::string> displayName_;
  std::shared_ptr<ScreenGrabberReserve> reserve_;
};

}  // namespace vorna::x11
