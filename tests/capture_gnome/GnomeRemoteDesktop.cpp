/*
 * Sends keyboard and pointer input to mutter over D-Bus, and opens the socket through which a
 * PipeWire client can read the monitor. `start` comes first: it collects the object paths of two
 * linked sessions and a stream, then waits for the stream's node number. The input methods return
 * false until the session has started, and afterwards send their events to the stored remote
 * desktop path. Requests go through `call`, which turns a failed reply into false and a stored
 * message. `connectToPipeWire` shares no state with the class.
 */
#include "GnomeRemoteDesktop.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <cstring>

#include "capture/EventLoopWait.hpp"

namespace vorna::test {
namespace {

const QString kMutterRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kMutterScreenCast = QStringLiteral("org.gnome.Mutter.ScreenCast");

}  // namespace

GnomeRemoteDesktop::GnomeRemoteDesktop(QDBusConnection bus) : bus_(std::move(bus)) {}

GnomeRemoteDesktop::~GnomeRemoteDesktop() {
  // Only a session whose Start succeeded is stopped here.
  if (started_) call(remoteSession_, kMutterRemoteDesktop + QStringLiteral(".Session"), QStringLiteral("Stop"), {});
}

bool GnomeRemoteDesktop::call(const QString& path, const QString& interface, const QString& method,
                              const QVariantList& arguments, QVariant* result) {
  // The service follows from the interface's prefix: "org.gnome.Mutter.ScreenCast.Stream" goes to
  // the screen cast service. Any other interface goes to the remote desktop service, which is what
  // lets `start` read a property of the remote session through org.freedesktop.DBus.Properties.
  const QString service = interface.startsWith(kMutterScreenCast) ? kMutterScreenCast : kMutterRemoteDesktop;
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(arguments);
  const QDBusMessage reply = bus_.call(message, QDBus::Block, 10'000);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    // A later success does not clear this text, so it means something only right after a false
    // result.
    lastError_ = method + QStringLiteral(": ") + reply.errorMessage();
    return false;
  }
  // A reply without arguments gives an invalid QVariant here, not a failure.
  if (result) *result = reply.arguments().value(0);
  return true;
}

bool GnomeRemoteDesktop::start() {
  // A repeated call makes no second session; it only tells whether the node has arrived by now.
  if (started_) return node_.has_value();
  QVariant answer;
  if (!call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kMutterRemoteDesktop, QStringLiteral("CreateSession"),
            {}, &answer)) {
    return false;
  }
  remoteSession_ = answer.value<QDBusObjectPath>().path();
  if (!call(remoteSession_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            {kMutterRemoteDesktop + QStringLiteral(".Session"), QStringLiteral("SessionId")}, &answer)) {
    return false;
  }
  // Properties.Get wraps its value in a D-Bus variant, so the string is unwrapped twice.
  const QString sessionId = answer.value<QDBusVariant>().variant().toString();
  // A screen cast linked to the remote desktop session: pointer positions are given on its
  // stream, and its node shows the monitor.
  QVariantMap castOptions{{QStringLiteral("remote-desktop-session-id"), sessionId}};
  if (!call(QStringLiteral("/org/gnome/Mutter/ScreenCast"), kMutterScreenCast, QStringLiteral("CreateSession"),
            {castOptions}, &answer)) {
    return false;
  }
  castSession_ = answer.value<QDBusObjectPath>().path();
  // No connector: the primary monitor, the session's only one.
  if (!call(castSession_, kMutterScreenCast + QStringLiteral(".Session"), QStringLiteral("RecordMonitor"),
            {QString(), QVariantMap{}}, &answer)) {
    return false;
  }
  stream_ = answer.value<QDBusObjectPath>().path();
  // Connected before Start, since the signal may come as soon as the session runs and would
  // otherwise be missed.
  bus_.connect(kMutterScreenCast, stream_, kMutterScreenCast + QStringLiteral(".Stream"),
               QStringLiteral("PipeWireStreamAdded"), this, SLOT(onStreamAdded(uint)));
  if (!call(remoteSession_, kMutterRemoteDesktop + QStringLiteral(".Session"), QStringLiteral("Start"), {})) {
    return false;
  }
  // Set before the wait, so that the destructor stops the session even when no node is announced.
  started_ = true;
  if (!runEventsUntil([&] { return node_.has_value(); }, std::chrono::seconds(10))) {
    lastError_ = QStringLiteral("mutter announced no stream of the monitor");
    return false;
  }
  // The first key of a new virtual keyboard only sets up its keymap in the focused client and
  // is otherwise lost: a shift, which nothing acts on, goes first.
  return tap(keysym::shiftLeft);
}

void GnomeRemoteDesktop::onStreamAdded(uint nodeId) { node_ = nodeId; }

bool GnomeRemoteDesktop::key(std::uint32_t keysym, bool pressed) {
  return call(remoteSession_, kMutterRemoteDesktop + QStringLiteral(".Session"), QStringLiteral("NotifyKeyboardKeysym"),
              {QVariant::fromValue(uint(keysym)), pressed});
}

bool GnomeRemoteDesktop::tap(std::uint32_t keysym, bool shifted) {
  if (!started_) return false;
  bool sent = true;
  // The key call stands left of `&&`, so it is made even after an earlier failure: a key that was
  // pressed still gets its release.
  if (shifted) sent = key(keysym::shiftLeft, true) && sent;
  sent = key(keysym, true) && sent;
  sent = key(keysym, false) && sent;
  if (shifted) sent = key(keysym::shiftLeft, false) && sent;
  return sent;
}

bool GnomeRemoteDesktop::tapWithControl(std::uint32_t keysym) {
  if (!started_) return false;
  bool sent = key(keysym::controlLeft, true);
  sent = key(keysym, true) && sent;
  sent = key(keysym, false) && sent;
  return key(keysym::controlLeft, false) && sent;
}

bool GnomeRemoteDesktop::type(const QString& text) {
  if (!started_) return false;
  for (const QChar character : text) {
    const char16_t code = character.unicode();
    // Control characters are refused too: "é" (0xe9) passes, while a line feed (0x0a) and "€"
    // (0x20ac) do not. The characters before a refused one have already been typed.
    if (code < 0x20 || (code >= 0x7f && code < 0xa0) || code > 0xff) {
      lastError_ = QStringLiteral("not a Latin-1 character: ") + character;
      return false;
    }
    if (!tap(code)) return false;
  }
  return true;
}

bool GnomeRemoteDesktop::moveTo(double x, double y) {
  if (!started_) return false;
  const QString session = kMutterRemoteDesktop + QStringLiteral(".Session");
  return call(remoteSession_, session, QStringLiteral("NotifyPointerMotionAbsolute"), {stream_, x, y});
}

bool GnomeRemoteDesktop::clickAt(double x, double y) {
  if (!moveTo(x, y)) return false;
  const QString session = kMutterRemoteDesktop + QStringLiteral(".Session");
  constexpr int kLeftButton = 0x110;  // BTN_LEFT
  return call(remoteSession_, session, QStringLiteral("NotifyPointerButton"), {kLeftButton, true}) &&
         call(remoteSession_, session, QStringLiteral("NotifyPointerButton"), {kLeftButton, false});
}

int connectToPipeWire() {
  const QByteArray folder =
      qgetenv("PIPEWIRE_RUNTIME_DIR").isEmpty() ? qgetenv("XDG_RUNTIME_DIR") : qgetenv("PIPEWIRE_RUNTIME_DIR");
  const QByteArray path = folder + "/pipewire-0";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating zero, which the zeroed address supplies: with
  // Linux's 108-byte field, 107 bytes fit and 108 are refused.
  if (path.size() >= static_cast<int>(sizeof(address.sun_path))) return -1;
  std::memcpy(address.sun_path, path.constData(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  // The caller owns the descriptor from here on.
  return fd;
}

}  // namespace vorna::test
