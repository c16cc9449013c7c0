#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace vorna::x11 {

// Frees what libxcb hands out with malloc (replies and errors).
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Takes the reply of a request sent earlier, dropping any error the server sent instead
// (for example BadWindow for a window that has gone meanwhile): an empty pointer then.
template <class Reply, class Cookie>
XcbReply<Reply> takeReply(Reply* (*replyFunction)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                          xcb_connection_t* connection, Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  XcbReply<Reply> reply(replyFunction(connection, cookie, &error));
  std::free(error);
  return reply;
}

// One client connection to an X server, with the screen it opened on and the EWMH and
// ICCCM atoms interned once at opening. Not thread-safe: one thread uses a connection.
class XcbConnection {
 public:
  // Connects to `displayName` (nothing: the DISPLAY of the environment). Returns nothing
  // when no X server answers there.
  static std::unique_ptr<XcbConnection> open(const std::optional<std::string>& displayName = std::nullopt);

  ~XcbConnection();
  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  const xcb_screen_t& screen() const { return *screen_; }
  xcb_window_t root() const { return screen_->root; }
  int screenNumber() const { return screenNumber_; }
  // The interned EWMH atoms (names as the EWMH standard gives them, for example `_NET_WM_NAME`).
  const xcb_ewmh_connection_t& ewmh() const { return ewmh_; }
  // ICCCM atoms that xcb predefines are used as XCB_ATOM_*; these are not predefined.
  xcb_atom_t wmStateAtom() const { return wmState_; }

  // False once the connection has broken (the server went away or sent garbage).
  bool isUsable() const { return xcb_connection_has_error(connection_) == 0; }
  // Sends pending requests and waits until the server has handled them all.
  void sync() const;

 private:
  XcbConnection(xcb_connection_t* connection, int screenNumber, xcb_screen_t* screen);

  xcb_connection_t* connection_;
  int screenNumber_;
  xcb_screen_t* screen_;
  xcb_ewmh_connection_t ewmh_{};
  xcb_atom_t wmState_ = XCB_ATOM_NONE;
};

}  // namespace vorna::x11
