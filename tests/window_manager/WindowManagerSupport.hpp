#pragma once

// What a window manager made of the windows on the test's X server, read from a connection
// of the test's own: frames, frame extents, the work area, the client list, and a picture of
// the whole screen (GetImage of the root).

#include <xcb/xcb.h>

#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorna::test {

class ManagedScreen {
 public:
  ManagedScreen();
  ~ManagedScreen();
  ManagedScreen(const ManagedScreen&) = delete;
  ManagedScreen& operator=(const ManagedScreen&) = delete;

  bool connected() const { return connection_ != nullptr; }
  // A window manager has said so on the root window (_NET_SUPPORTING_WM_CHECK).
  bool windowManagerRuns();
  // The window's top-level ancestor, a child of the root: its frame, when it has been framed.
  std::optional<xcb_window_t> frameOf(xcb_window_t window);
  // From now on, counts the times the window is put into a frame (reparented to a window
  // other than the root): a window manager that restarts takes every window out of its frame
  // and frames it anew, and may give the new frame the old one's id.
  void watchFraming(xcb_window_t window);
  // How often the watched window was framed since `watchFraming`, from the events read so far.
  int framings();
  // The window's outer rectangle (borders included) on the screen; nothing when it is gone.
  std::optional<QRect> outerRect(xcb_window_t window);
  // left, right, top, bottom, as the window manager wrote them on the window.
  std::optional<std::array<std::uint32_t, 4>> frameExtents(xcb_window_t window);
  // The managed windows whose _NET_WM_PID is `processID`.
  std::vector<xcb_window_t> clientsOf(std::uint32_t processID);
  // The area of the screen less panels (_NET_WORKAREA of the first desktop).
  std::optional<QRect> workArea();
  QRect screen() const;
  // The whole screen as it is shown.
  QImage grabScreen();

 private:
  std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t window, const char* property);

  xcb_connection_t* connection_ = nullptr;
  const xcb_screen_t* screen_ = nullptr;
  xcb_window_t watched_ = XCB_WINDOW_NONE;
  int framings_ = 0;
};

}  // namespace vorna::test
