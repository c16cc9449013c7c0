/*
 * Captures a display or a window of an X server into pooled frames. The constructor connects and
 * finds out which extensions can be used, `setTarget` chooses the source, and each `grab` sends
 * its requests together, takes the answers, blends in the cursor and places the picture in a
 * frame. A display is read from the root window, a window from its Composite pixmap, which
 * `pendingWindowEvents` marks stale and `grab` then names anew. Setup failures throw; `grab`
 * reports its own as `Skipped` or `Stopped`.
 */
#include "capture/x11/ScreenGrabber.hpp"

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>

#include "capture/PrefaultedMemory.hpp"
#include "capture/ScreenContentPlacement.hpp"
#include "capture/x11/CursorBlend.hpp"
#include "media/MediaClock.hpp"

namespace vorna::x11 {

namespace {

constexpr const char* kUnreachable = "The display server cannot be reached.";
constexpr const char* kConnectionLost = "The connection to the display server was lost.";
constexpr const char* kWindowClosed = kScreenWindowClosedText;
constexpr const char* kWindowHidden = kScreenWindowHiddenText;
constexpr const char* kWindowUnavailable = "The window is no longer available.";
constexpr const char* kDisplayUnavailable = kScreenDisplayUnavailableText;

bool extensionPresent(xcb_connection_t* c, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
  return data != nullptr && data->present != 0;
}

}  // namespace

ScreenGrabber::ScreenGrabber(const std::optional<std::string>& displayName) {
  connection_ = XcbConnection::open(displayName);
  if (!connection_) throw ScreenCaptureStreamError(kUnreachable);
  xcb_connection_t* c = connection_->get();
  // All three queries are sent ahead, so the lookups below share one wait instead of each having
  // its own.
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_extension_data(c, &xcb_composite_id);
  xcb_prefetch_extension_data(c, &xcb_xfixes_id);
  hasShm_ = extensionPresent(c, &xcb_shm_id);
  hasComposite_ = extensionPresent(c, &xcb_composite_id);
  hasXfixes_ = extensionPresent(c, &xcb_xfixes_id);
  // Composite's pixmap naming needs 0.2; XFixes' cursor image needs the version agreed first.
  if (hasComposite_) {
    auto version = takeReply(xcb_composite_query_version_reply, c, xcb_composite_query_version(c, 0, 4));
    // 0.1 fails here; 0.2, 0.4 and 1.0 pass.
    hasComposite_ = version && (version->major_version > 0 || version->minor_version >= 2);
  }
  if (hasXfixes_) {
    auto version = takeReply(xcb_xfixes_query_version_reply, c, xcb_xfixes_query_version(c, 4, 0));
    hasXfixes_ = version && version->major_version >= 1;
  }
  // A connection lost during the queries above looks like missing extensions, so it is told apart
  // here.
  if (!connection_->isUsable()) throw ScreenCaptureStreamError(kUnreachable);
  screenWidth_ = connection_->screen().width_in_pixels;
  screenHeight_ = connection_->screen().height_in_pixels;
}

ScreenGrabber::~ScreenGrabber() { releaseTarget(); }

// Passes only when the server stores this depth as 32 bits per pixel, low byte first, the B G R X
// layout that blending and placing work on. Depth 24 packed into 24 bits throws.
void ScreenGrabber::requirePixelFormat(std::uint8_t depth) const {
  const xcb_setup_t* setup = xcb_get_setup(connection_->get());
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
    throw ScreenCaptureStreamError("This display's pixel format cannot be captured.");
  }
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
    if (it.data->depth == depth && it.data->bits_per_pixel == 32) return;
  }
  throw ScreenCaptureStreamError("This display's pixel format cannot be captured.");
}

// Undoes what `setTarget` asked of the server for a window; a display needs nothing undone. With
// `target_` cleared, a second call sends no requests and `grab` answers `Stopped`.
void ScreenGrabber::releaseTarget() {
  xcb_connection_t* c = connection_->get();
  if (target_ && target_->kind == ScreenContentFilter::Kind::window) {
    if (pixmap_ != XCB_PIXMAP_NONE) xcb_free_pixmap(c, pixmap_);
    // Errors for a window that is gone already arrive as events and are ignored.
    xcb_composite_unredirect_window(c, target_->windowID, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    const std::uint32_t noEvents = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c, target_->windowID, XCB_CW_EVENT_MASK, &noEvents);
    // No reply is awaited here, so without the flush the requests could sit in the connection's
    // buffer and the window stay redirected.
    xcb_flush(c);
  }
  pixmap_ = XCB_PIXMAP_NONE;
  target_.reset();
}

void ScreenGrabber::startAfresh() {
  xcb_connection_t* c = connection_->get();
  // The server answers only after every event it sent before: once the answer is in, the
  // queue holds all of them, and they are dropped.
  auto root = takeReply(xcb_get_geometry_reply, c, xcb_get_geometry(c, connection_->root()));
  // Without an answer the last known size stays.
  if (root) {
    screenWidth_ = root->width;
    screenHeight_ = root->height;
  }
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
}

// `target_` is set only once the checks have passed, and a failure after that releases it, so a
// throw leaves no target behind.
void ScreenGrabber::setTarget(const ScreenContentFilter& filter) {
  releaseTarget();
  startAfresh();
  xcb_connection_t* c = connection_->get();
  if (filter.kind == ScreenContentFilter::Kind::display) {
    requirePixelFormat(connection_->screen().root_depth);
    const Rect frame = filter.displayFrame.standardized();
    // Only an empty frame is refused here. One that lies off the screen is found by `grab`, which
    // clips it against the screen's size.
    if (frame.width() < 1 || frame.height() < 1) throw ScreenCaptureStreamError(kDisplayUnavailable);
    target_ = filter;
    return;
  }

  if (!hasComposite_) throw ScreenCaptureStreamError("Window capture needs the X Composite extension.");
  const xcb_window_t window = filter.windowID;
  // Listen first, so that no change after the checks below goes unseen.
  const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &events);
  auto attributes = takeReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, window));
  auto geometry = takeReply(xcb_get_geometry_reply, c, xcb_get_geometry(c, window));
  // Asked first, because a broken connection also leaves both replies empty and would pass for a
  // missing window.
  if (!connection_->isUsable()) throw ScreenCaptureStreamError(kConnectionLost);
  // An input-only window has no pixels to read.
  if (!attributes || !geometry || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
    throw ScreenCaptureStreamError(kWindowUnavailable);
  }
  if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) throw ScreenCaptureStreamError(kWindowHidden);
  requirePixelFormat(geometry->depth);

  // Set before the redirect: `nameWindowPixmap` takes the window from it, and `releaseTarget`
  // needs it to undo the redirect on failure.
  target_ = filter;
  xcb_composite_redirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  nameWindowPixmap();
  if (pixmap_ == XCB_PIXMAP_NONE) {
    // Read before the release, while `target_` still tells which window the events must belong to.
    const auto gone = pendingWindowEvents();
    releaseTarget();
    throw ScreenCaptureStreamError(gone.value_or(kWindowUnavailable));
  }
}

// Names the window's current off-screen picture. A named pixmap keeps the size it had, so a
// resized window needs a new name. On failure `pixmap_` is none and `pixmapStale_` is left as it
// was, so callers must check `pixmap_`.
void ScreenGrabber::nameWindowPixmap() {
  xcb_connection_t* c = connection_->get();
  if (pixmap_ != XCB_PIXMAP_NONE) xcb_free_pixmap(c, pixmap_);
  pixmap_ = xcb_generate_id(c);
  // The checked form waits for the server's verdict, so a refusal is known here instead of
  // arriving later as an event.
  xcb_generic_error_t* error =
      xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, target_->windowID, pixmap_));
  if (error != nullptr) {
    std::free(error);
    pixmap_ = XCB_PIXMAP_NONE;
    return;
  }
  // The pixmap is measured, not the window: the window may have been resized since the naming, and
  // a read past the pixmap's edge is refused.
  auto geometry = takeReply(xcb_get_geometry_reply, c, xcb_get_geometry(c, pixmap_));
  if (!geometry) {
    xcb_free_pixmap(c, pixmap_);
    pixmap_ = XCB_PIXMAP_NONE;
    return;
  }
  pixmapWidth_ = geometry->width;
  pixmapHeight_ = geometry->height;
  pixmapStale_ = false;
}

// Empties the event queue without waiting and returns why the capture must end, or nothing. With a
// display target no window matches, so it merely drops what has queued up and checks the
// connection.
std::optional<std::string> ScreenGrabber::pendingWindowEvents() {
  xcb_connection_t* c = connection_->get();
  std::optional<std::string> stopped;
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
    // The top bit marks events another client sent; without the mask those would match no type.
    // Errors have type 0 and fall through to be freed.
    const std::uint8_t type = event->response_type & 0x7f;
    const xcb_window_t window = target_ ? target_->windowID : xcb_window_t{XCB_WINDOW_NONE};
    // Moves are reported this way too, so a dragged window also gets its pixmap named anew.
    if (type == XCB_CONFIGURE_NOTIFY) {
      const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      if (configure->window == window) pixmapStale_ = true;
    } else if (type == XCB_DESTROY_NOTIFY) {
      if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window) stopped = kWindowClosed;
    } else if (type == XCB_UNMAP_NOTIFY) {
      const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      // Closed outranks hidden: it replaces an earlier hidden and is not replaced by a later one.
      if (unmap->window == window && !stopped) stopped = kWindowHidden;
    }
    std::free(event);
  }
  if (stopped && *stopped == kWindowHidden && target_) {
    // A destroyed window is unmapped first; its destroy notice may not have been read yet.
    // One round trip settles it: the server answers only after every event before it.
    auto attributes = takeReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, target_->windowID));
    if (!attributes) stopped = kWindowClosed;
  }
  if (!connection_->isUsable()) return kConnectionLost;
  return stopped;
}

bool ScreenGrabber::ensureShm(std::size_t bytes) {
  if (!hasShm_) return false;
  // A picture of 1920 x 1080 needs 8,294,400 bytes and asks for a segment of 10,368,000, so
  // moderate growth ends here.
  if (shm_ && shm_->size() >= bytes) return true;
  // The old segment goes first, so that two never take up memory together.
  shm_.reset();
  // Room to grow a little without a new segment at every size change.
  shm_ = ShmSegment::create(connection_->get(), bytes + bytes / 4);
  if (!shm_) {
    hasShm_ = false;  // refused once: plain requests from now on
    return false;
  }
  // The pages an image of this size fills, mapped in here at once: read page by page, the
  // first image waited for a fault per page.
  prefaultForWriting(shm_->data(), bytes);
  return true;
}

// Settles the target's state, fixes the region, sends all requests, takes all answers and builds
// the frame. After `Skipped` the target is still set, and the next call may succeed.
ScreenGrabber::Result ScreenGrabber::grab(FrameBufferPool& pool, const ScreenStreamConfiguration& configuration) {
  if (!target_) return Stopped{kDisplayUnavailable};
  xcb_connection_t* c = connection_->get();
  const bool isWindow = target_->kind == ScreenContentFilter::Kind::window;

  if (isWindow) {
    if (auto stopped = pendingWindowEvents()) return Stopped{*stopped};
    if (pixmapStale_) {
      nameWindowPixmap();
      if (pixmap_ == XCB_PIXMAP_NONE) {
        if (auto stopped = pendingWindowEvents()) return Stopped{*stopped};
        // The answer itself is of no use. The server sends it after every event before it, so the
        // next look at the queue finds an unmap or destroy that made the naming fail.
        xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        std::free(sync);
        if (auto stopped = pendingWindowEvents()) return Stopped{*stopped};
        return Stopped{kWindowUnavailable};
      }
    }
  } else {
    // Nothing is listened to here, but errors of earlier requests queue up as events.
    if (auto stopped = pendingWindowEvents()) return Stopped{*stopped};
  }

  // The region to read, in the drawable's coordinates.
  xcb_drawable_t drawable = connection_->root();
  int x = 0;
  int y = 0;
  int width = pixmapWidth_;
  int height = pixmapHeight_;
  if (!isWindow) {
    const Rect frame = target_->displayFrame.standardized();
    // On a screen 1920 wide, a frame from 1800 to 3000 gives x = 1800 and width = 120, and one
    // from -100 to 500 gives x = 0 and width = 500. A frame starting at 2000 gives x = 1920 and
    // width = 0, which stops the capture.
    x = std::clamp(static_cast<int>(frame.minX()), 0, screenWidth_);
    y = std::clamp(static_cast<int>(frame.minY()), 0, screenHeight_);
    width = std::min(static_cast<int>(frame.maxX()), screenWidth_) - x;
    height = std::min(static_cast<int>(frame.maxY()), screenHeight_) - y;
    if (width < 1 || height < 1) return Stopped{kDisplayUnavailable};
  } else {
    drawable = pixmap_;
  }

  // Taken before the server is asked for anything, so a pool with no free buffer costs no picture
  // transfer.
  std::optional<VideoFrame> buffer = pool.acquire(configuration.width, configuration.height);
  if (!buffer) return Skipped{};
  // Read just before the requests go out, so the time does not include the wait for the answers or
  // the copying.
  const std::int64_t timestamp = MediaClock::nowMicroseconds();

  // One round trip: the picture, where the window is, and the cursor.
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  const bool useShm = ensureShm(bytes);
  xcb_shm_get_image_cookie_t shmCookie{};
  xcb_get_image_cookie_t plainCookie{};
  if (useShm) {
    shmCookie = xcb_shm_get_image(c, drawable, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0U,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, shm_->id(), 0);
  } else {
    plainCookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(x),
                                static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                                static_cast<std::uint16_t>(height), ~0U);
  }
  // The optionals record which requests were sent. Each one sent has its reply taken below before
  // any return, so none is left waiting in the connection.
  std::optional<xcb_translate_coordinates_cookie_t> positionCookie;
  if (isWindow) positionCookie = xcb_translate_coordinates(c, target_->windowID, connection_->root(), 0, 0);
  std::optional<xcb_xfixes_get_cursor_image_cookie_t> cursorCookie;
  if (configuration.showsCursor && hasXfixes_) cursorCookie = xcb_xfixes_get_cursor_image(c);

  Image image;
  image.width = width;
  image.height = height;
  if (useShm) {
    // The reply carries no pixels but tells that the server has finished writing them; the segment
    // must not be read earlier.
    auto reply = takeReply(xcb_shm_get_image_reply, c, shmCookie);
    if (reply) image.data = shm_->data();
  } else {
    image.plainReply = takeReply(xcb_get_image_reply, c, plainCookie);
    // A shorter reply is not used, since `height` rows of `width` * 4 bytes would run past its
    // end.
    if (image.plainReply && xcb_get_image_data_length(image.plainReply.get()) >= static_cast<int>(bytes)) {
      image.data = xcb_get_image_data(image.plainReply.get());
    }
  }
  XcbReply<xcb_translate_coordinates_reply_t> position;
  if (positionCookie) position = takeReply(xcb_translate_coordinates_reply, c, *positionCookie);
  XcbReply<xcb_xfixes_get_cursor_image_reply_t> cursor;
  if (cursorCookie) cursor = takeReply(xcb_xfixes_get_cursor_image_reply, c, *cursorCookie);

  if (!connection_->isUsable()) return Stopped{kConnectionLost};
  if (image.data == nullptr) {
    // A window that went away answers with an error; its events say what happened.
    if (isWindow) {
      if (auto stopped = pendingWindowEvents()) return Stopped{*stopped};
      // With no event to explain the failure, the next grab names a new pixmap instead of trying
      // this one again.
      pixmapStale_ = true;
    }
    return Skipped{};
  }

  if (cursor) {
    // The server gives the hot spot's place on the root window, so the hot spot's offset and the
    // region's origin are both taken off. A pointer at 500 with its hot spot at 4, over a window
    // at 300, puts the image's left edge at 196.
    int originX = x;
    int originY = y;
    if (isWindow) {
      originX = position ? position->dst_x : 0;
      originY = position ? position->dst_y : 0;
    }
    // Drawn into the captured pixels before they are placed, so the cursor goes through the same
    // placement as the picture.
    blendCursor(image.data, width, height, width * 4, xcb_xfixes_get_cursor_image_cursor_image(cursor.get()),
                cursor->width, cursor->height, cursor->x - cursor->xhot - originX, cursor->y - cursor->yhot - originY);
  }

  ScreenFrame frame;
  frame.image = std::move(*buffer);
  frame.image.setTimestamp(timestamp);
  const auto [placedWidth, placedHeight] = placeScreenContent(
      image.data, width, height, static_cast<std::size_t>(width) * 4, CapturedPixelOrder::bgrx, frame.image);
  frame.info.status = ScreenFrameStatus::complete;
  frame.info.scaleFactor = 1.0;
  frame.info.contentRect = Rect(0, 0, placedWidth, placedHeight);
  return frame;
}

}  // namespace vorna::x11
