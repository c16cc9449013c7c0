#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/Geometry.hpp"

namespace vorna {

// A top-level window of another application, as the window system knows it.
using ControlledWindow = std::uint32_t;

// Reads and moves the windows of other applications: what window staging needs of the
// platform. The real implementation is `x11::X11WindowControl`; tests inject their own.
//
// Every call is a blocking request to the window system, made on the main thread; nothing is
// cached between calls. Frames are outer frames (decorations included) in global desktop
// coordinates, origin top left, y down. A window that has gone reads as missing, never as an
// error.
class WindowControlService {
 public:
  virtual ~WindowControlService() = default;

  // Whether this process may move and resize other applications' windows at all.
  virtual bool isTrusted() = 0;
  // Whether the desktop session itself lets no application move another's windows (a Wayland
  // session), rather than a window manager refusing it.
  virtual bool isRefusedBySession() const { return false; }
  // The window that has the input focus, when it belongs to `processID`.
  virtual std::optional<ControlledWindow> focusedWindow(std::int32_t processID) = 0;
  // The frontmost window of `processID`.
  virtual std::optional<ControlledWindow> mainWindow(std::int32_t processID) = 0;
  // The windows of `processID`, frontmost first; nothing when the list cannot be read.
  virtual std::optional<std::vector<ControlledWindow>> windows(std::int32_t processID) = 0;
  // The window's title; nothing when it has none or cannot be read.
  virtual std::optional<std::string> title(ControlledWindow window) = 0;
  virtual std::optional<Rect> frame(ControlledWindow window) = 0;
  // Asks the window to take `frame` and returns once it has answered. True when the window
  // took the frame or at least moved or resized towards it (it may keep a size of its own,
  // for example a minimum size: callers read the frame back to see what it became); false
  // when it could not be asked or ignored the request.
  virtual bool setFrame(ControlledWindow window, Rect frame) = 0;
};

}  // namespace vorna
