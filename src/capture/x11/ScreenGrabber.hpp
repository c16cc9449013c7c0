#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "capture/FrameBufferPool.hpp"
#include "capture/ScreenCaptureStream.hpp"
#include "capture/x11/ShmSegment.hpp"
#include "capture/x11/XcbConnection.hpp"

namespace vorna::x11 {

// The X side of one screen stream: its connection, the captured drawable and the shared
// memory the server writes into. Confined to one thread at a time (the stream hands it from
// the starting thread to its own).
class ScreenGrabber {
 public:
  // Connects to the display. Throws `ScreenCaptureStreamError` when no server answers or a
  // required extension is missing.
  explicit ScreenGrabber(const std::optional<std::string>& displayName);
  ~ScreenGrabber();
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  // Points the grabber at `filter`, releasing the previous target. The grabber starts afresh:
  // the events its connection queued before (of an earlier target: a kept grabber's) are
  // dropped, and the screen's size is read again (the display may have been resized since
  // the connection was made). Throws `ScreenCaptureStreamError` when the display or window
  // cannot be captured.
  void setTarget(const ScreenContentFilter& filter);

  struct Skipped {};  // nothing to deliver this time (for example mid-resize)
  struct Stopped {
    std::string message;
  };  // the source or the connection is gone
  using Result = std::variant<ScreenFrame, Skipped, Stopped>;

  // Reads the target once into a buffer of `pool` at the configured size. A pool with every
  // buffer held gives `Skipped` and counts the drop in the pool.
  Result grab(FrameBufferPool& pool, const ScreenStreamConfiguration& configuration);

  // Lets the target go (a window is no longer redirected nor listened to); the connection and
  // the shared memory stay, for a later target.
  void releaseTarget();
  // False once the connection has broken.
  bool isUsable() const { return connection_->isUsable(); }

 private:
  struct Image {
    std::uint8_t* data = nullptr;  // 32-bit pixels, B G R X in memory, rows packed
    int width = 0;
    int height = 0;
    XcbReply<xcb_get_image_reply_t> plainReply;  // owns `data` when shared memory is not used
  };

  // See `setTarget`: one round trip.
  void startAfresh();
  std::optional<std::string> pendingWindowEvents();
  void nameWindowPixmap();
  void requirePixelFormat(std::uint8_t depth) const;
  bool ensureShm(std::size_t bytes);

  std::unique_ptr<XcbConnection> connection_;
  bool hasShm_ = false;
  bool hasComposite_ = false;
  bool hasXfixes_ = false;
  int screenWidth_ = 0;  // the root window's size when the target was last set
  int screenHeight_ = 0;

  std::optional<ScreenContentFilter> target_;
  xcb_pixmap_t pixmap_ = XCB_PIXMAP_NONE;  // window targets: the named pixmap
  bool pixmapStale_ = false;
  int pixmapWidth_ = 0;
  int pixmapHeight_ = 0;
  std::unique_ptr<ShmSegment> shm_;  // declared after connection_: detaches before it closes
};

}  // namespace vorna::x11
