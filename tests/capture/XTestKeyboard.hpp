#pragma once

// Another client of the test X server at the keyboard: it gives one of its windows the
// keyboard focus, types through XTEST as a user would, and may grab a combination on the root
// window for itself, as a desktop's own shortcuts do.

#include <xcb/xcb.h>

#include <cstdint>
#include <initializer_list>

#include "capture/x11/KeyboardMapping.hpp"

namespace vorna::test {

namespace keysym {
inline constexpr std::uint32_t controlL = 0xffe3;
inline constexpr std::uint32_t shiftL = 0xffe1;
inline constexpr std::uint32_t altL = 0xffe9;
inline constexpr std::uint32_t capsLock = 0xffe5;
inline constexpr std::uint32_t numLock = 0xff7f;
}  // namespace keysym

class XTestKeyboard {
 public:
  XTestKeyboard();
  ~XTestKeyboard();
  XTestKeyboard(const XTestKeyboard&) = delete;
  XTestKeyboard& operator=(const XTestKeyboard&) = delete;

  // Gives `window` the keyboard focus.
  void focus(xcb_window_t window);
  xcb_window_t focused();
  // Presses the keys of `keysyms` in order and lets them go in reverse; false when the test
  // keyboard lacks one of them (nothing is typed then).
  [[nodiscard]] bool type(std::initializer_list<std::uint32_t> keysyms);
  // Ctrl+Alt+Shift with `keysym`, typed.
  [[nodiscard]] bool typeWithCtrlAltShift(std::uint32_t keysym) {
    return type({keysym::controlL, keysym::altL, keysym::shiftL, keysym});
  }
  // Grabs Ctrl+Alt+Shift with `keysym` on the root window for itself, for as long as it lives;
  // false when refused.
  bool grab(std::uint32_t keysym);
  // Has the server report the key presses that reach `window` (as its application would read
  // them), and counts those reported since the last call.
  void listenForKeys(xcb_window_t window);
  int keyPressesReceived();

 private:
  void sync();

  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  x11::KeyboardMapping keyboard_;
};

}  // namespace vorna::test
