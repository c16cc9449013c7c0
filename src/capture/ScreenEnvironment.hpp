#pragma once

#include <optional>
#include <vector>

#include "document/Geometry.hpp"

namespace vorna {

// One screen of the desktop: its whole area and the part that windows may use (without
// panels and docks). Global desktop coordinates, origin top left, y down.
struct ScreenGeometry {
  Rect frame;
  Rect visibleFrame;
  friend bool operator==(const ScreenGeometry&, const ScreenGeometry&) = default;
};

// A window of this application that another window can be placed beside.
struct ApplicationWindowGeometry {
  Rect frame;                            // outer frame
  std::optional<ScreenGeometry> screen;  // the screen it is on
};

// The screens and this application's own windows, as window staging measures them. The real
// implementation is `QtScreenEnvironment`; tests use fixed values. Main thread only; every
// call reads the current state.
class ScreenEnvironment {
 public:
  virtual ~ScreenEnvironment() = default;

  // Every screen, in the platform's order.
  virtual std::vector<ScreenGeometry> screens() = 0;
  // The primary screen, if there is any.
  virtual std::optional<ScreenGeometry> mainScreen() = 0;
  // This application's focused window, else its first visible window, else nothing.
  virtual std::optional<ApplicationWindowGeometry> applicationWindow() = 0;
  // Whether any visible window of this application is full screen.
  virtual bool isAppFullScreen() = 0;
};

}  // namespace vorna
