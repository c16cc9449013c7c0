/*
 * Acts as a user at the keyboard over an X connection of its own. Keysyms become keycodes through
 * the mapping read once at construction, and these are sent as XTEST events or used for a grab.
 * Once focus(), type() and listenForKeys() have sent their requests they end in sync(), so a test
 * can look at the effect straight away.
 */
#include "XTestKeyboard.hpp"

#include <xcb/xtest.h>

#include <QFlags>
#include <cstdlib>
#include <vector>

namespace vorna::test {

XTestKeyboard::XTestKeyboard() : connection_(xcb_connect(nullptr, nullptr)) {
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  keyboard_ = x11::KeyboardMapping::read(connection_);
}

XTestKeyboard::~XTestKeyboard() { xcb_disconnect(connection_); }

void XTestKeyboard::focus(xcb_window_t window) {
  xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  sync();
}

xcb_window_t XTestKeyboard::focused() {
  auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  const xcb_window_t window = reply != nullptr ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
  std::free(reply);
  return window;
}

bool XTestKeyboard::type(std::initializer_list<std::uint32_t> keysyms) {
  std::vector<xcb_keycode_t> codes;
  for (std::uint32_t keysym : keysyms) {
    // All keysyms are looked up before the first press, so a missing one cannot leave earlier keys
    // held down.
    const std::vector<xcb_keycode_t> found = keyboard_.keycodes(keysym);
    if (found.empty()) return false;
    codes.push_back(found.front());
  }
  for (xcb_keycode_t code : codes)
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root_, 0, 0, 0);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code)
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, root_, 0, 0, 0);
  sync();
  return true;
}

bool XTestKeyboard::grab(std::uint32_t keysym) {
  const auto modifiers = keyboard_.modifierMask(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  const std::vector<xcb_keycode_t> codes = keyboard_.keycodes(keysym);
  if (!modifiers || codes.empty()) return false;
  // Waits for the server's verdict: a combination another client has already grabbed comes back as
  // an error. The modifiers must match exactly, so the grab does not fire while Caps Lock is on.
  xcb_generic_error_t* error = xcb_request_check(
      connection_,
      xcb_grab_key_checked(connection_, 1, root_, *modifiers, codes.front(), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  std::free(error);
  return error == nullptr;
}

void XTestKeyboard::listenForKeys(xcb_window_t window) {
  const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
  xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
  sync();
}

int XTestKeyboard::keyPressesReceived() {
  // Events the server sent before this reply are queued by the time it arrives, so the
  // non-blocking poll below finds them.
  sync();
  int presses = 0;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // The mask drops the bit that marks SendEvent events; errors have type 0 and are freed
    // uncounted.
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) ++presses;
    std::free(event);
  }
  return presses;
}

void XTestKeyboard::sync() {
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace vorna::test
