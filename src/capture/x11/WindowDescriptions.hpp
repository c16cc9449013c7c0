#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/x11/WindowProperties.hpp"
#include "capture/x11/XcbConnection.hpp"
#include "document/Geometry.hpp"

namespace vorna::x11 {

// The role a window announces in _NET_WM_WINDOW_TYPE (its first entry that is known here);
// `normal` when it announces none.
enum class WindowType {
  normal,
  dialog,
  utility,
  toolbar,
  splash,
  menu,
  dropdownMenu,
  popupMenu,
  tooltip,
  notification,
  combo,
  dnd,
  dock,
  desktop,
};

// Whether windows of `type` are transient helpers (menus, tooltips, notifications, docks,
// desktops, drag icons) rather than windows a user works in.
bool isTransientRole(WindowType type);
// Whether windows of `type` may be offered as a capture source: normal windows, dialogs and
// utility panels. Desktops, docks, toolbars, menus, splash screens, tooltips, notifications,
// combo and drag windows are parts of the desktop or of another window, never a source.
bool isSourceWindowType(WindowType type);

// What one top-level window says about itself.
struct WindowDescription {
  xcb_window_t window = XCB_WINDOW_NONE;
  std::optional<std::string> title;        // _NET_WM_NAME, else WM_NAME
  std::optional<std::int32_t> processID;   // _NET_WM_PID
  std::optional<WindowClass> windowClass;  // WM_CLASS
  Rect clientArea;                         // the window itself, in root coordinates
  Rect frame;                              // clientArea grown by _NET_FRAME_EXTENTS
  bool isViewable = false;                 // mapped, with every ancestor mapped
  bool isHidden = false;                   // _NET_WM_STATE_HIDDEN (minimised)
  bool isInputOnly = false;
  bool isOverrideRedirect = false;
  WindowType type = WindowType::normal;
};

// Describes `windows`: every request for every window is sent before the first answer is
// read, so this costs one round trip however many windows there are. Windows that are gone
// by the time the server handles the requests are left out; the others keep their order.
// Coordinates are translated into `root`.
std::vector<WindowDescription> describeWindows(const XcbConnection& connection, xcb_window_t root,
                                               std::span<const xcb_window_t> windows);

// The type of the first atom of `types` that names a known window type.
WindowType windowTypeOf(const xcb_ewmh_connection_t& ewmh, std::span<const std::uint32_t> types);

}  // namespace vorna::x11
