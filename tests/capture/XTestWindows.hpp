#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace vorna::test {

// What a test window says about itself. Unset properties are not written.
struct TestWindowSpec {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t width = 400;
  std::uint16_t height = 300;
  std::optional<std::string> netWmName;                        // _NET_WM_NAME (UTF8_STRING)
  std::optional<std::string> wmName;                           // WM_NAME (STRING, Latin-1)
  std::optional<std::uint32_t> pid;                            // _NET_WM_PID
  std::optional<std::pair<std::string, std::string>> wmClass;  // instance, class
  std::optional<std::string> windowType;                       // an atom name such as "_NET_WM_WINDOW_TYPE_DOCK"
  std::optional<std::array<std::uint32_t, 4>> frameExtents;    // left, right, top, bottom
  std::optional<std::pair<std::uint32_t, std::uint32_t>> minimumSize;  // WM_NORMAL_HINTS
  std::optional<std::pair<std::uint32_t, std::uint32_t>> maximumSize;  // WM_NORMAL_HINTS
  bool hidden = false;                                                 // _NET_WM_STATE_HIDDEN
  bool overrideRedirect = false;
  bool inputOnly = false;
  bool mapped = true;
  std::optional<std::uint32_t> backgroundPixel;  // painted by the server (0x00RRGGBB on TrueColor)
  // An empty pointer shape over the window: a pointer that tests running beside this one leave
  // over it draws nothing into pictures captured with the cursor.
  bool invisibleCursor = false;
};

// A connection of the test's own to the X server of the test run (DISPLAY, or `display`), on
// which windows are made as another application would make them. Closing it destroys them all.
class XTestWindows {
 public:
  explicit XTestWindows(const char* display = nullptr);
  ~XTestWindows();
  XTestWindows(const XTestWindows&) = delete;
  XTestWindows& operator=(const XTestWindows&) = delete;

  bool connected() const { return connection_ != nullptr; }
  xcb_window_t root() const { return root_; }

  xcb_window_t create(const TestWindowSpec& spec, std::optional<xcb_window_t> parent = std::nullopt);
  xcb_atom_t atom(const std::string& name);
  void resize(xcb_window_t window, std::uint16_t width, std::uint16_t height);
  void raise(xcb_window_t window);
  // Paints the window in `pixel` (0x00RRGGBB) at once and waits until the server has done it.
  void repaint(xcb_window_t window, std::uint32_t pixel);
  void unmap(xcb_window_t window);
  void map(xcb_window_t window);
  // Moves the pointer to (x, y) of the root window; returns where it was.
  std::pair<std::int16_t, std::int16_t> warpPointer(std::int16_t x, std::int16_t y);
  void setWindows(xcb_window_t window, const std::string& property, std::initializer_list<xcb_window_t> values);
  void setAtoms(xcb_window_t window, const std::string& property, std::initializer_list<std::string> names);
  void destroy(xcb_window_t window);
  // The window's place and size as the server has it, relative to `reference` (the root when
  // nothing); nothing when the window is gone.
  std::optional<std::array<std::int32_t, 4>> geometry(xcb_window_t window,
                                                      std::optional<xcb_window_t> reference = std::nullopt);
  // The window the window manager put the window in (its frame); nothing while it is the
  // root's own child.
  std::optional<xcb_window_t> frame(xcb_window_t window);
  // Waits until the server has handled every request so far.
  void sync();

 private:
  void setCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::uint32_t* values,
                    std::uint32_t count);
  void setText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& text);

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_visualid_t visual_ = 0;
};

}  // namespace vorna::test
