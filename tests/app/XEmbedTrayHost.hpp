#pragma once

// A system tray of the test's own on the X server of the test run: it owns the
// `_NET_SYSTEM_TRAY_S0` selection, announces itself with MANAGER, and docks the icon windows
// that ask it to (XEmbed), side by side in a strip at the top right of the screen. Tests
// click the docked icons with XTest and read their pixels back from the server.
//
// Main thread: the host's connection is read from the Qt event loop (a socket notifier).
// Destroying the host gives up the selection and closes its connection.

#include <xcb/xcb.h>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSocketNotifier>
#include <memory>
#include <vector>

namespace vorna::test {

class XEmbedTrayHost {
 public:
  static constexpr int kIconSize = 22;

  XEmbedTrayHost();
  ~XEmbedTrayHost();
  XEmbedTrayHost(const XEmbedTrayHost&) = delete;
  XEmbedTrayHost& operator=(const XEmbedTrayHost&) = delete;

  bool isRunning() const { return manager_ != 0; }

  // The icon windows docked now, in the order they came.
  // Reads what the server has told the tray first.
  const std::vector<xcb_window_t>& icons();
  // An icon's place on the screen.
  QRect iconGeometry(xcb_window_t icon) const;
  // The colour of one pixel of an icon window, read from the server.
  QColor iconPixel(xcb_window_t icon, QPoint at) const;

  // A real click on the screen through XTest: move, press, release.
  void click(QPoint screenPoint, int button = 1) const;

 private:
  void readEvents();
  void dock(xcb_window_t icon);
  void undock(xcb_window_t icon);
  xcb_atom_t atom(const char* name) const;

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t manager_ = 0;
  xcb_atom_t opcode_ = 0;
  std::vector<xcb_window_t> icons_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vorna::test
