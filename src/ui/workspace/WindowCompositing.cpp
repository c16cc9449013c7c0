/*
 * Asks the X server who owns the compositing manager's selection, in two round trips: the
 * selection's name gives an atom, the atom gives its owner. When Qt offers no X11 connection the
 * answer is true; a reply that fails counts as not composited.
 */
#include "ui/workspace/WindowCompositing.hpp"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace vorna {

namespace {

// xcb hands its replies over as malloc'ed memory, which the caller releases with free, not delete.
struct FreeDeleter {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;

// The X screen the display connection names (":0.1" is screen 1), 0 by default.
int displayScreen() {
  char* host = nullptr;
  int display = 0;
  int screen = 0;
  // A null name means the DISPLAY variable; 0 is the failure result, and the host string is
  // allocated on success only.
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) return 0;
  std::free(host);
  return screen;
}

}  // namespace

bool isWindowCompositingActive() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr) return true;
  xcb_connection_t* connection = x11->connection();
  if (connection == nullptr) return true;
  const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(displayScreen());
  const ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;  // nobody ever asked for it
  const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace vorna
