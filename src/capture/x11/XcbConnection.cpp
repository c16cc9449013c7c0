#include "capture/x11/XcbConnection.hpp"

#include <xcb/randr.h>

#include <cstring>

namespace vorna::x11 {

namespace {
xcb_screen_t* screenOf(xcb_connection_t* connection, int screenNumber) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
    if (i == screenNumber) return it.data;
  }
  return nullptr;
}
}  // namespace

std::unique_ptr<XcbConnection> XcbConnection::open(const std::optional<std::string>& displayName) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(displayName ? displayName->c_str() : nullptr, &screenNumber);
  // xcb_connect always returns an object, which must be released even when it failed.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_t* screen = screenOf(connection, screenNumber);
  if (screen == nullptr) {
    xcb_disconnect(connection);
    return nullptr;
  }
  std::unique_ptr<XcbConnection> result(new XcbConnection(connection, screenNumber, screen));
  if (!result->isUsable()) return nullptr;
  return result;
}

XcbConnection::XcbConnection(xcb_connection_t* connection, int screenNumber, xcb_screen_t* screen)
    : connection_(connection), screenNumber_(screenNumber), screen_(screen) {
  // Everything here is pipelined: the extension query and every atom are sent before any
  // answer is read.
  xcb_prefetch_extension_data(connection_, &xcb_randr_id);
  xcb_intern_atom_cookie_t* ewmhCookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
  static constexpr char kWmState[] = "WM_STATE";
  const auto wmStateCookie = xcb_intern_atom(connection_, 0, std::strlen(kWmState), kWmState);
  if (xcb_ewmh_init_atoms_replies(&ewmh_, ewmhCookies, nullptr) == 0) {
    // Leaves the atoms at XCB_ATOM_NONE; no window carries a property of that atom.
    ewmh_ = xcb_ewmh_connection_t{};
  }
  if (auto reply = takeReply(xcb_intern_atom_reply, connection_, wmStateCookie)) wmState_ = reply->atom;
}

XcbConnection::~XcbConnection() {
  if (ewmh_.connection != nullptr) xcb_ewmh_connection_wipe(&ewmh_);
  xcb_disconnect(connection_);
}

void XcbConnection::sync() const {
  auto reply = takeReply(xcb_get_input_focus_reply, connection_, xcb_get_input_focus(connection_));
}

}  // namespace vorna::x11
