/*
 * Drives a live Plasma session over three channels: an accessibility bus connection that reads
 * KDE's dialog, a Wayland connection for fake pointer and key input, and session bus calls that
 * ask KWin for its windows and their pictures. The constructor opens the first two in that order,
 * and input and dialog reading depend on them. Sharing a screen joins the channels: KWin gives the
 * dialog's frame, the accessibility bus a control's place inside it, and their sum is where the
 * pointer clicks. Window lists take a detour, printed by a script inside KWin and read back from
 * its log.
 */
#include "KdeDesktop.hpp"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <thread>

#include "capture/EventLoopWait.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "fake-input-client-protocol.h"

namespace vorna::test {

namespace {

// Both the interface the accessibility methods are called on and, in property(), the interface
// name handed to Properties.Get.
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
// AT-SPI's ATSPI_COORD_TYPE_SCREEN. On Wayland a window knows no place of its own on the screen,
// and the dialog's toolkit (Qt 5) gives these in the window's own coordinates (the dialog's are
// 0,0); its ATSPI_COORD_TYPE_WINDOW ones are wrong (the y repeats the x).
constexpr unsigned kDialogCoordinates = 0;

// `data` is the address of fakeInput_, so a bind here lands in the member, and a null member after
// the roundtrip means KWin did not offer the interface on this connection. The version bound is
// the lower of KWin's and 4: offered 5 it binds 4, offered 2 it binds 2, and pressKeys() checks
// the result.
void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0) return;
  *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
      wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, std::min(version, 4U)));
}
// Needed though it does nothing: libwayland aborts when an event arrives for a listener slot that
// is null.
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
// Static because libwayland keeps the pointer, not a copy, for as long as the registry lives.
const wl_registry_listener kRegistryListener = {&onGlobal, &onGlobalRemove};

// What KWin logged since `from` (a byte offset).
QString kwinLogFrom(qint64 from) {
  // Opened afresh on each call, so a polling caller sees what KWin has added since. A log that
  // cannot be opened reads as empty text.
  QFile log(QDir(qEnvironmentVariable("VORNA_KDE_SESSION_LOGS")).filePath(QStringLiteral("kwin.log")));
  if (!log.open(QIODevice::ReadOnly)) return {};
  log.seek(from);
  return QString::fromUtf8(log.readAll());
}
// A missing log counts as 0 bytes, so a later kwinLogFrom() then starts at its beginning.
qint64 kwinLogSize() {
  return QFileInfo(QDir(qEnvironmentVariable("VORNA_KDE_SESSION_LOGS")).filePath(QStringLiteral("kwin.log"))).size();
}

}  // namespace

KdeDesktop::KdeDesktop() {
  // AT-SPI runs on a bus of its own; the session bus only tells its address.
  const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                     QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
  if (!address.isValid()) {
    error_ = QStringLiteral("no accessibility bus: ") + address.error().message();
    return;
  }
  // Qt files the connection under this name, and the destructor closes it by the same name.
  accessibility_ = QDBusConnection::connectToBus(address.value(), QStringLiteral("vorna-kde-accessibility"));
  if (!accessibility_->isConnected()) {
    error_ = QStringLiteral("the accessibility bus cannot be reached");
    // An empty optional is how isReady(), dialog() and the destructor know there is no connection.
    accessibility_.reset();
    return;
  }

  const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
  QDir().mkpath(folder);
  // QSaveFile puts the entry in place only at commit(), so KWin cannot read half of one. A failed
  // open or write also comes out there, as a false result.
  QSaveFile entry(folder + QStringLiteral("/vorna-kde-session-tests.desktop"));
  entry.open(QIODevice::WriteOnly);
  entry.write("[Desktop Entry]\nType=Application\nName=KDE session tests\nNoDisplay=true\nExec=" +
              QCoreApplication::applicationFilePath().toUtf8() +
              "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input"
              "\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n");
  if (!entry.commit()) {
    error_ = QStringLiteral("the desktop entry cannot be written");
    return;
  }
  // KWin reads the entries again at most every second or so: a connection it judged before it
  // saw the entry is let go and another one opened.
  QElapsedTimer waited;
  waited.start();
  // The first pass connects at once. Each later pass drops the refused connection and waits half a
  // second, which allows about 20 tries in the 10 seconds.
  while (fakeInput_ == nullptr && waited.elapsed() < 10'000) {
    if (display_ != nullptr) {
      wl_registry_destroy(registry_);
      wl_display_disconnect(display_);
      runEventLoopFor(500);
    }
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
      error_ = QStringLiteral("KWin cannot be reached");
      return;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, &fakeInput_);
    // Returns once KWin has answered the registry request and its events were dispatched, so
    // onGlobal() has run for the globals on offer and fakeInput_ is settled for this connection.
    wl_display_roundtrip(display_);
  }
  if (fakeInput_ == nullptr) {
    error_ = QStringLiteral("KWin offers no fake input to this program");
    return;
  }
  // Comes before any input request; the roundtrip after it makes sure KWin has processed it before
  // the constructor returns.
  org_kde_kwin_fake_input_authenticate(fakeInput_, "Capture tests", "To answer the desktop's dialogs");
  wl_display_roundtrip(display_);
}

KdeDesktop::~KdeDesktop() {
  // Wayland objects go before the display connection they belong to, since disconnecting frees
  // what they refer to.
  if (fakeInput_ != nullptr) org_kde_kwin_fake_input_destroy(fakeInput_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
  if (accessibility_) QDBusConnection::disconnectFromBus(accessibility_->name());
}

bool KdeDesktop::isReady() const { return accessibility_ && fakeInput_ != nullptr; }

// Each child carries its own bus name, because the registry's children live in other processes. A
// failed call gives an empty list, so a node that has vanished looks like one without children.
QList<KdeDesktop::Node> KdeDesktop::children(const Node& node) {
  const QDBusMessage reply = accessibility_->call(
      QDBusMessage::createMethodCall(node.service, node.path, kAccessible, QStringLiteral("GetChildren")));
  QList<Node> found;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return found;
  // The const matters: QDBusArgument overloads beginStructure() for writing and reading, and only
  // the const one reads.
  const auto list = reply.arguments().front().value<QDBusArgument>();
  list.beginArray();
  while (!list.atEnd()) {
    Node child;
    QDBusObjectPath path;
    list.beginStructure();
    list >> child.service >> path;
    list.endStructure();
    child.path = path.path();
    found.push_back(child);
  }
  list.endArray();
  return found;
}

// A failed call and an empty property both come back as an empty string, so comparing with a fixed
// name treats them alike, as no match.
QString KdeDesktop::property(const Node& node, const char* name) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << kAccessible << QString::fromLatin1(name);
  const QDBusReply<QDBusVariant> reply = accessibility_->call(get);
  return reply.isValid() ? reply.value().variant().toString() : QString();
}

QString KdeDesktop::roleName(const Node& node) {
  const QDBusReply<QString> reply = accessibility_->call(
      QDBusMessage::createMethodCall(node.service, node.path, kAccessible, QStringLiteral("GetRoleName")));
  return reply.isValid() ? reply.value() : QString();
}

// None means the call failed. A control not laid out yet may still give an empty rectangle, so
// callers check isEmpty() as well.
std::optional<QRect> KdeDesktop::extents(const Node& node) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      node.service, node.path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"));
  call << kDialogCoordinates;
  const QDBusMessage reply = accessibility_->call(call);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  const auto box = reply.arguments().front().value<QDBusArgument>();
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  box.beginStructure();
  box >> x >> y >> width >> height;
  box.endStructure();
  return QRect(x, y, width, height);
}

// Bit 4 has the value 16: a first word of 18 (16 + 2) is checked, one of 2 is not. A failed call
// reads as unchecked, which makes the caller wait on or click again.
bool KdeDesktop::isChecked(const Node& node) {
  constexpr uint kChecked = 1U << 4;  // ATSPI_STATE_CHECKED, in the first word of the state set
  const QDBusMessage reply = accessibility_->call(
      QDBusMessage::createMethodCall(node.service, node.path, kAccessible, QStringLiteral("GetState")));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  const auto states = qdbus_cast<QList<uint>>(reply.arguments().front().value<QDBusArgument>());
  return !states.isEmpty() && (states.front() & kChecked) != 0;
}

// Walks the tree depth first and appends matches in that order, looking below a match too. Each
// node costs two blocking bus calls. The depth limit ends the walk if the tree is very deep or
// loops back on itself.
void KdeDesktop::find(const Node& node, const QString& role, QList<Node>& found, int depth) {
  if (depth > 30) return;
  for (const Node& child : children(node)) {
    if (roleName(child) == role) found.push_back(child);
    find(child, role, found, depth + 1);
  }
}

// Looks at two levels only: the applications under the registry's root, then their windows. None
// is an ordinary answer while the dialog is still coming, so error_ is left alone and callers
// poll.
std::optional<KdeDesktop::Node> KdeDesktop::dialog() {
  if (!accessibility_) return std::nullopt;
  for (const Node& application : children({QStringLiteral("org.a11y.atspi.Registry"), kRoot})) {
    if (property(application, "Name") != QLatin1String("xdg-desktop-portal-kde")) continue;
    for (const Node& window : children(application)) {
      if (property(window, "Name") == QLatin1String("Screen Sharing")) return window;
    }
  }
  return std::nullopt;
}

QStringList KdeDesktop::dialogRows() {
  QStringList rows;
  std::optional<Node> shown;
  if (!runEventsUntil([&] { return (shown = dialog()).has_value(); })) return rows;
  QList<Node> items;
  find(*shown, QStringLiteral("list item"), items);
  for (const Node& item : items) {
    // A row's text is the name of a label inside the list item, not of the item itself.
    for (const Node& part : children(item)) {
      if (roleName(part) == QLatin1String("label")) rows.push_back(property(part, "Name"));
    }
  }
  return rows;
}

// Each stage relies on the one before: window shown, dialog on the bus, row listed, place settled,
// row checked, Share clicked, window gone. The first that fails ends the call and leaves the
// dialog as it stands.
bool KdeDesktop::shareInKdesDialog(const std::optional<QString>& row) {
  // The dialog is looked for on the accessibility bus once KWin shows it: asked before, while
  // the portal's backend builds it, its answers stall for the bus's timeout.
  if (!runEventsUntil([&] { return !windows(QStringLiteral("Screen Sharing")).empty(); })) {
    error_ = QStringLiteral("KDE's dialog never showed");
    return false;
  }
  std::optional<Node> shown;
  if (!runEventsUntil([&] { return (shown = dialog()).has_value(); })) {
    error_ = QStringLiteral("KDE's dialog is not on the accessibility bus");
    return false;
  }
  // The row, once the dialog lists it.
  std::optional<Node> chosen;
  // The tree is read anew at each try, since the list may fill after the dialog appears. The label
  // decides the match, but the item around it is kept, because that is what gets clicked and
  // checked. Without `row`, the first item with a label wins.
  const bool listed = runEventsUntil(
      [&] {
        QList<Node> items;
        find(*shown, QStringLiteral("list item"), items);
        for (const Node& item : items) {
          for (const Node& part : children(item)) {
            if (roleName(part) == QLatin1String("label") && (!row || property(part, "Name") == *row)) {
              chosen = item;
              return true;
            }
          }
        }
        return false;
      },
      std::chrono::seconds(10));
  if (!listed) {
    error_ = QStringLiteral("KDE's dialog lists no row named \"%1\"").arg(row.value_or(QString()));
    return false;
  }
  // Where the dialog shows the row: its place in the dialog, and the dialog's in KWin, once KWin
  // has placed it (the same place twice, a moment apart) and the row is laid out.
  std::optional<QRect> inDialog;
  std::optional<QRect> client;
  std::optional<QRect> frame;
  const bool placed = runEventsUntil(
      [&] {
        const std::vector<KWinWindow> before = windows(QStringLiteral("Screen Sharing"));
        runEventLoopFor(200);
        const std::vector<KWinWindow> after = windows(QStringLiteral("Screen Sharing"));
        inDialog = extents(*chosen);
        client = extents(*shown);
        // Exactly one window must match, or the frame could be another's. Frames that differ
        // across the 200 ms mean KWin is still placing the dialog, and the next try measures
        // again.
        if (before.size() != 1 || after.size() != 1 || before.front().frame != after.front().frame) return false;
        frame = after.front().frame;
        return inDialog && client && !inDialog->isEmpty() && client->width() <= frame->width() &&
               client->height() <= frame->height();
      },
      std::chrono::seconds(10));
  if (!placed) {
    error_ = QStringLiteral("the row's place on the screen is not known");
    return false;
  }
  // KWin's decoration: a title bar above the dialog, borders as wide at its sides and bottom.
  const int border = (frame->width() - client->width()) / 2;
  // Turns dialog coordinates into the compositor's. With a frame at (100, 50) of 604 x 436 and a
  // client of 600 x 400, the border is 2 and the origin (102, 84), so a row at (20, 60) of 200 x
  // 30 is clicked at (222, 159).
  const QPoint origin(frame->x() + border, frame->y() + frame->height() - client->height() - border);
  // The row is chosen once it says it is checked; a click the list was not ready for is
  // clicked again.
  bool checked = false;
  for (int attempt = 0; attempt < 3 && !checked; ++attempt) {
    if (!click(QRectF(inDialog->translated(origin)).center())) return false;
    checked = runEventsUntil([&] { return isChecked(*chosen); }, std::chrono::seconds(2));
  }
  if (!checked) {
    error_ = QStringLiteral("the row was not chosen");
    return false;
  }
  // Share is clicked too, as the row: pressed through the accessibility bus, the dialog went
  // away while the press was still answered, and KDE's portal backend crashed at times.
  QList<Node> buttons;
  // The origin worked out for the row is used again for the button, so the dialog must not move in
  // between.
  find(*shown, QStringLiteral("push button"), buttons);
  for (const Node& button : buttons) {
    if (property(button, "Name") != QLatin1String("Share")) continue;
    const std::optional<QRect> share = extents(button);
    if (!share || share->isEmpty() || !click(QRectF(share->translated(origin)).center())) {
      error_ = QStringLiteral("Share could not be clicked");
      return false;
    }
    // The pointer leaves for the screen's corner: a picture that embeds it shows it out of the way.
    org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput_, wl_fixed_from_int(0), wl_fixed_from_int(0));
    wl_display_roundtrip(display_);
    // Success is the window leaving KWin's list, not merely the click having been sent.
    if (runEventsUntil([&] { return windows(QStringLiteral("Screen Sharing")).empty(); }, std::chrono::seconds(10))) {
      return true;
    }
    error_ = QStringLiteral("KDE's dialog stayed after Share");
    return false;
  }
  error_ = QStringLiteral("KDE's dialog has no Share button");
  return false;
}

// An empty result means either that no window matches or that a step of the query failed; callers
// that wait for a window simply ask again.
std::vector<KWinWindow> KdeDesktop::windows(const QString& caption) {
  // A new marker for each call names the script file, the loaded script and its log lines, so
  // output of different calls cannot be confused.
  const QString marker = QStringLiteral("vorna-window-") + QUuid::createUuid().toString(QUuid::Id128);
  QSaveFile script(QDir::temp().filePath(marker + QStringLiteral(".js")));
  script.open(QIODevice::WriteOnly);
  // One line a window: its fields apart by tabs, which no caption here holds.
  script.write(QStringLiteral(R"(var windows = workspace.clientList();
for (var i = 0; i < windows.length; ++i) {
  var w = windows[i];
  var g = w.frameGeometry;
  var parent = w.transientFor ? w.transientFor.caption : "";
  print("%1\t" + w.internalId + "\t" + w.caption + "\t" + w.desktopFileName + "\t" + w.icon + "\t" + g.x + "\t" + g.y + "\t" + g.width + "\t" + g.height + "\t" + (w == workspace.activeClient) + "\t" + parent + "\t" + w.stackingOrder);
}
print("%1-end");
)")
                   .arg(marker)
                   .toUtf8());
  std::vector<KWinWindow> found;
  if (!script.commit()) return found;
  const auto removeScript = qScopeGuard([&] { QFile::remove(script.fileName()); });
  // Taken before the script is loaded, so that its whole output lies after this offset.
  const qint64 logFrom = kwinLogSize();
  const QString kwin = QStringLiteral("org.kde.KWin");
  QDBusMessage load = QDBusMessage::createMethodCall(
      kwin, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"));
  load << script.fileName() << marker;
  // The answer is the script's number, which names its D-Bus object: 3 is run at "/3". A negative
  // one means KWin did not load it.
  const QDBusReply<int> id = QDBusConnection::sessionBus().call(load);
  if (!id.isValid() || id.value() < 0) return found;
  QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
      kwin, QStringLiteral("/%1").arg(id.value()), QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run")));
  QString logged;
  // The end line is printed last, so once it is there the window lines are too. After 5 seconds
  // without it, whatever was logged is parsed.
  runEventsUntil(
      [&] {
        logged = kwinLogFrom(logFrom);
        return logged.contains(marker + QStringLiteral("-end"));
      },
      std::chrono::seconds(5));
  // Without this, each poll would leave one more script loaded in KWin.
  QDBusMessage unload = QDBusMessage::createMethodCall(
      kwin, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
  unload << marker;
  QDBusConnection::sessionBus().call(unload);

  static const QRegularExpression iconName(QStringLiteral(R"re(QIcon\("([^"]*)")re"));
  for (const QString& line : logged.split(QLatin1Char('\n'))) {
    // Starts at the marker, so anything the log puts before it is dropped. The end line has no tab
    // after the marker and is skipped here.
    const qsizetype at = line.indexOf(marker + QLatin1Char('\t'));
    if (at < 0) continue;
    const QStringList fields = line.mid(at).split(QLatin1Char('\t'));
    // Twelve fields are the marker and eleven values. An empty `caption` is a prefix of every
    // title, so it lists all windows.
    if (fields.size() != 12 || !fields[2].startsWith(caption)) continue;
    KWinWindow window;
    window.id = fields[1];
    window.caption = fields[2];
    window.desktopFileName = fields[3];
    window.iconName = iconName.match(fields[4]).captured(1);
    window.frame = QRect(fields[5].toInt(), fields[6].toInt(), fields[7].toInt(), fields[8].toInt());
    window.isActive = fields[9] == QStringLiteral("true");
    window.transientFor = fields[10];
    window.stackingIndex = fields[11].toInt();
    found.push_back(window);
  }
  return found;
}

std::optional<QImage> KdeDesktop::windowPicture(const QString& id) {
  // KWin answers the call and then writes the picture's pixels into the pipe from a thread of
  // its own; they are read here from another thread, so that no order of the two can stall.
  int ends[2];
  // Close-on-exec keeps a program started meanwhile from inheriting the writing end, which would
  // stop the reader from ever seeing the pipe's end.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error_ = QStringLiteral("no pipe for KWin's picture");
    return std::nullopt;
  }
  QByteArray pixels;
  // A KWin that writes nothing for 10 s has given up on the picture.
  std::thread reader([&pixels, from = ends[0]] {
    char block[65536];
    pollfd readable{from, POLLIN, 0};
    // The 10 seconds start again with each block, so they limit a silence and not the whole
    // transfer.
    while (poll(&readable, 1, 10'000) > 0) {
      const ssize_t got = read(from, block, sizeof block);
      if (got > 0) {
        pixels.append(block, got);
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    close(from);
  });
  QDBusMessage capture =
      QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                     QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureWindow"));
  capture << id
          << QVariantMap{{QStringLiteral("include-decoration"), true},
                         {QStringLiteral("include-cursor"), false},
                         {QStringLiteral("native-resolution"), true}}
          << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
  // The message holds a copy of the writing end until it is dropped after the call; KWin's is
  // then the only one left open, and the reader sees the pipe's end once KWin is done with it.
  close(ends[1]);
  const QDBusMessage reply = QDBusConnection::sessionBus().call(capture, QDBus::Block, 10'000);
  // Lets go of the last writing end held here. It must come before join(), or the reader would
  // wait out its full timeout instead of seeing the end.
  capture = QDBusMessage();
  if (reply.type() != QDBusMessage::ReplyMessage) {
    // Joined on the failing path too: destroying a running std::thread ends the program, and the
    // thread writes to a local array.
    reader.join();
    error_ = QStringLiteral("KWin took no picture: ") + reply.errorMessage();
    return std::nullopt;
  }
  reader.join();
  // A reply without arguments becomes an empty map, so the width is 0 and the check below refuses
  // it.
  const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
  const int width = results.value(QStringLiteral("width")).toInt();
  const int height = results.value(QStringLiteral("height")).toInt();
  const qsizetype stride = results.value(QStringLiteral("stride")).toInt();
  const auto format = static_cast<QImage::Format>(results.value(QStringLiteral("format")).toInt());
  // The bytes needed follow from the stride, which may include padding: a stride of 4000 and a
  // height of 700 need 2,800,000 bytes. Fewer means the transfer broke off.
  if (results.value(QStringLiteral("type")).toString() != QLatin1String("raw") || width <= 0 || height <= 0 ||
      stride * height > pixels.size()) {
    error_ = QStringLiteral("KWin's picture is not whole: %1 bytes").arg(pixels.size());
    return std::nullopt;
  }
  // QImage only borrows the buffer it is given; copy() gives the result its own pixels before the
  // array goes out of scope.
  return QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride, format).copy();
}

// Motion, press and release are sent one at a time, each with a roundtrip, and pauses set them
// apart. True says only that the connection still works, so callers check for themselves what the
// click did.
bool KdeDesktop::click(QPointF at) {
  if (fakeInput_ == nullptr) {
    error_ = QStringLiteral("no fake input: ") + error_;
    return false;
  }
  org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput_, wl_fixed_from_double(at.x()),
                                                  wl_fixed_from_double(at.y()));
  wl_display_roundtrip(display_);
  runEventLoopFor(50);
  org_kde_kwin_fake_input_button(fakeInput_, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
  wl_display_roundtrip(display_);
  runEventLoopFor(50);
  org_kde_kwin_fake_input_button(fakeInput_, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  return wl_display_roundtrip(display_) >= 0;
}

bool KdeDesktop::pressKeys(const std::vector<std::uint32_t>& keys) {
  if (fakeInput_ == nullptr) {
    error_ = QStringLiteral("no fake input: ") + error_;
    return false;
  }
  // Sending a request newer than the bound version is a protocol error that would end the whole
  // connection, so it is refused here first.
  if (org_kde_kwin_fake_input_get_version(fakeInput_) < ORG_KDE_KWIN_FAKE_INPUT_KEYBOARD_KEY_SINCE_VERSION) {
    error_ = QStringLiteral("KWin's fake input has no keys");
    return false;
  }
  for (std::uint32_t key : keys) org_kde_kwin_fake_input_keyboard_key(fakeInput_, key, WL_KEYBOARD_KEY_STATE_PRESSED);
  wl_display_roundtrip(display_);
  runEventLoopFor(50);
  // Released in reverse, so a modifier given first is held longest: Ctrl, S goes down in that
  // order and comes up as S, Ctrl.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key)
    org_kde_kwin_fake_input_keyboard_key(fakeInput_, *key, WL_KEYBOARD_KEY_STATE_RELEASED);
  return wl_display_roundtrip(display_) >= 0;
}

}  // namespace vorna::test
