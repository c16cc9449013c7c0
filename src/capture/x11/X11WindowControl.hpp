#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "capture/WindowControlService.hpp"

namespace vorna::x11 {

class XcbConnection;
struct WindowDescription;

// Other applications' windows on an X server, through EWMH and ICCCM.
//
// - Trusted when an X connection opens (X11 asks no consent of its clients) and the windows
//   can be moved: either no window manager holds the root (a ConfigureWindow is carried out
//   as it is), or the one that does announces _NET_MOVERESIZE_WINDOW in _NET_SUPPORTED
//   (EWMH). A window manager without it may ignore us; a session without an X server
//   (Wayland only) is not trusted either.
// - A process's windows are those whose _NET_WM_PID names it, in the window manager's
//   _NET_CLIENT_LIST_STACKING (the root's children without a window manager), frontmost first;
//   only windows that are shown or minimised, not input-only, override-redirect or transient
//   (menus, tooltips and the like). The main window is the frontmost of them; the focused
//   window is _NET_ACTIVE_WINDOW when it belongs to the process.
// - Titles are _NET_WM_NAME, else WM_NAME. Frames are outer frames (_NET_FRAME_EXTENTS).
// - A new frame goes through _NET_MOVERESIZE_WINDOW when the window manager announces it in
//   _NET_SUPPORTED, else through a checked ConfigureWindow, the size brought within the
//   window's WM_NORMAL_HINTS limits as a window manager would. When a window manager handles
//   the request, the answer is awaited as a ConfigureNotify for at most `settleTimeout`; then
//   the frame is read back.
//
// Uses a connection of its own, opened on first use and again after it broke. Main thread only.
class X11WindowControl final : public WindowControlService {
 public:
  static constexpr std::chrono::milliseconds settleTimeout{200};

  // `displayName`: the X display (nothing: DISPLAY of the environment). `root`: the window
  // whose window-manager properties are read and to which window-manager requests go, with
  // frames measured from its top-left corner (nothing: the screen's root window).
  explicit X11WindowControl(std::optional<std::string> displayName = std::nullopt,
                            std::optional<xcb_window_t> root = std::nullopt);
  ~X11WindowControl() override;
  X11WindowControl(const X11WindowControl&) = delete;
  X11WindowControl& operator=(const X11WindowControl&) = delete;

  bool isTrusted() override;
  std::optional<ControlledWindow> focusedWindow(std::int32_t processID) override;
  std::optional<ControlledWindow> mainWindow(std::int32_t processID) override;
  std::optional<std::vector<ControlledWindow>> windows(std::int32_t processID) override;
  std::optional<std::string> title(ControlledWindow window) override;
  std::optional<Rect> frame(ControlledWindow window) override;
  bool setFrame(ControlledWindow window, Rect frame) override;

 private:
  // The connection, opened again when it broke; null without a server. Each public call takes
  // it once and hands it to the helpers below, so it is never replaced during a call.
  XcbConnection* connection();
  xcb_window_t root(const XcbConnection& x) const;
  std::optional<WindowDescription> describe(const XcbConnection& x, xcb_window_t window) const;
  std::optional<std::vector<ControlledWindow>> windowsOf(const XcbConnection& x, std::int32_t processID) const;
  bool windowManagerSupportsMoveResize(const XcbConnection& x) const;
  // Whether a window manager redirects the configure requests of the root's children.
  bool rootIsManaged(const XcbConnection& x) const;
  // Whether a ConfigureWindow of `window` is handed to a window manager instead of done.
  bool configureIsRedirected(const XcbConnection& x, xcb_window_t window) const;
  void awaitConfigureNotify(const XcbConnection& x, xcb_window_t window) const;

  std::optional<std::string> displayName_;
  std::optional<xcb_window_t> rootOverride_;
  std::unique_ptr<XcbConnection> connection_;
};

}  // namespace vorna::x11
