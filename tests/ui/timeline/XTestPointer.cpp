/*
 * Feeds synthetic pointer input to the X server over the application's own connection: the motion
 * goes first so that the button clicks land at the requested point, and a round trip ends the
 * sequence. Does nothing when Qt is not running on X11.
 */
#include "XTestPointer.hpp"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QGuiApplication>
#include <cstdlib>

namespace vorna::test {

void turnWheelAt(QPoint globalPosition, int notches) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root,
                      static_cast<int16_t>(globalPosition.x()), static_cast<int16_t>(globalPosition.y()), 0);
  const uint8_t button = notches > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(notches); ++i) {
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  // xcb buffers requests, so waiting for this otherwise unused reply both flushes them and proves
  // the server has processed them.
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace vorna::test
