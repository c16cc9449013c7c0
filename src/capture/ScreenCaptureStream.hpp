#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/Geometry.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// What a screen stream captures: one display's rectangle of the desktop, or one window.
struct ScreenContentFilter {
  enum class Kind { display, window };

  Kind kind = Kind::display;
  std::uint32_t displayID = 0;  // display filters: the display
  Rect displayFrame;            // display filters: its rectangle in global points
  std::uint32_t windowID = 0;   // window filters: the window

  static ScreenContentFilter display(std::uint32_t displayID, const Rect& frame) {
    return {Kind::display, displayID, frame, 0};
  }
  static ScreenContentFilter window(std::uint32_t windowID) { return {Kind::window, 0, Rect(), windowID}; }

  friend bool operator==(const ScreenContentFilter&, const ScreenContentFilter&) = default;
};

// How a screen stream delivers its frames.
struct ScreenStreamConfiguration {
  int width = 2;  // pixel size of every delivered frame
  int height = 2;
  // The pace of the frames: one per interval on average while the content can be read, however
  // seldom the content changes (a still screen is delivered again and again).
  std::int64_t minimumFrameIntervalMicroseconds = 1'000'000 / 15;
  // The media-clock time the frames' intervals are counted from (a take's start, so that its
  // file's frames are one interval apart from the file's start). A stream that paces a source
  // sending pictures at its own pace stamps its frames whole intervals after it (none: after
  // the first picture's arrival); a stream that captures on its own tick ticks on those
  // intervals (none: from its start) and stamps each frame when captured.
  std::optional<std::int64_t> frameTimeOrigin;
  // Frames delivered and still held by anyone. A tick that finds every buffer held drops its
  // frame (and counts it) instead of waiting.
  std::size_t queueDepth = 3;
  bool showsCursor = true;

  friend bool operator==(const ScreenStreamConfiguration&, const ScreenStreamConfiguration&) = default;
};

// Whether a frame carries new content. Only `complete` frames describe their content rectangle.
enum class ScreenFrameStatus { complete, idle, blank, suspended, started, stopped };

// What the stream says about one frame. The content rectangle is where the captured content
// lies in the frame, in points from the frame's top-left corner; a point is `scaleFactor`
// pixels. Content smaller than the frame sits at the top left and the rest is black; content
// larger than the frame is scaled down to fit, keeping its aspect ratio.
struct ScreenFrameInfo {
  std::optional<ScreenFrameStatus> status;
  std::optional<Rect> contentRect;
  std::optional<double> scaleFactor;
  // The picture delivered before, again: the source sent nothing new for this frame's interval.
  bool repeated = false;

  friend bool operator==(const ScreenFrameInfo&, const ScreenFrameInfo&) = default;
};

// One captured picture (BGRA, opaque, stamped by `MediaClock`) with its frame information.
// The pixels belong to the stream's buffer pool for as long as any copy of `image` lives.
struct ScreenFrame {
  VideoFrame image;
  ScreenFrameInfo info;
};

// A failure to start a stream, with the text to show the user.
class ScreenCaptureStreamError : public std::exception {
 public:
  explicit ScreenCaptureStreamError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// What a stream reports, on the stream's own thread. Both handlers must return quickly and
// must not call back into the stream.
struct ScreenStreamHandlers {
  // Every captured frame, in timestamp order.
  std::function<void(ScreenFrame)> onFrame;
  // Once, when the stream stops by itself (the window was destroyed or hidden, the display
  // server went away). The text is never empty. No frame follows.
  std::function<void(const std::string& message)> onStopped;
  // When the source has sent no picture for a while and the stream goes on waiting for one (a
  // Wayland desktop sends none of a window that other windows cover): what the user can do
  // about it. The next frame ends the wait. Optional.
  std::function<void(const std::string& message)> onWaiting;
};

// A running capture of one display or window with its own thread and its own connection to
// the display server.
//
// Lifecycle: created and started by `ScreenCaptureStreamFactory::start`; runs until `stop()`
// or until it stops by itself. The owner calls `stop()` and `update()` from one thread (the
// main thread); destroying a stream stops it.
class ScreenCaptureStream {
 public:
  virtual ~ScreenCaptureStream() = default;

  // Points the running stream at new content with a new configuration, without restarting
  // it; takes effect from the next frame. Failures of the new content stop the stream as
  // any runtime failure does.
  virtual void update(const ScreenContentFilter& filter, const ScreenStreamConfiguration& configuration) = 0;
  // Stops capturing and waits until the stream's thread has ended: no handler runs after it
  // returns. Stopping a stopped stream does nothing.
  virtual void stop() = 0;
  // Frames not captured because every pooled buffer was still held.
  virtual std::int64_t droppedFrameCount() const = 0;
  // Ticks passed over because the grab before them ran late (streams that capture on their own
  // tick; others count none).
  virtual std::int64_t lateTickCount() const { return 0; }
};

// Starts screen streams on one platform. The real one is `x11::X11ScreenCaptureStreamFactory`.
class ScreenCaptureStreamFactory {
 public:
  virtual ~ScreenCaptureStreamFactory() = default;

  // A running stream, once its content has been found and can be captured. Throws
  // `ScreenCaptureStreamError` otherwise; nothing is left running then.
  virtual std::unique_ptr<ScreenCaptureStream> start(const ScreenContentFilter& filter,
                                                     const ScreenStreamConfiguration& configuration,
                                                     ScreenStreamHandlers handlers) = 0;
};

}  // namespace vorna
