/*
 * Sends desktop notices over D-Bus and acts on the clicks that come back. Each route, direct or
 * portal, keeps a map from notice id to files, and its action signal looks the id up there before
 * act reveals the files or raises the window. The two routes differ in who picks the id, and so in
 * when the map entry is made.
 */
#include "ui/workspace/DBusNotifier.hpp"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace vorna {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalNotification = QStringLiteral("org.freedesktop.portal.Notification");
const QString kDefaultAction = QStringLiteral("default");
const QString kRevealAction = QStringLiteral("reveal");

// Falls back to a fixed name when the application has set none.
QString applicationName() {
  const QString name = QGuiApplication::applicationDisplayName();
  return name.isEmpty() ? QStringLiteral("Vorna") : name;
}

// The icon and the desktop entry are named as the application's id.
QString applicationID() {
  const QString id = QGuiApplication::desktopFileName();
  return id.isEmpty() ? QStringLiteral("vorna") : id;
}

}  // namespace

DBusNotifier::DBusNotifier(FileRevealer& revealer, std::function<void()> raise, QDBusConnection bus, QObject* parent)
    : QObject(parent), revealer_(revealer), raise_(std::move(raise)), bus_(std::move(bus)) {
  // QtDBus can only marshal this list type once it is registered, so this must come before the
  // first portal notice with files.
  qDBusRegisterMetaType<QList<QVariantMap>>();  // the portal's buttons
  // These connections find their slots by text, so the parameter types here must match the slot
  // declarations; a mismatch shows up only at run time.
  bus_.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this, SLOT(handleAction(uint, QString)));
  bus_.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this, SLOT(handleClosed(uint, uint)));
  bus_.connect(kPortalService, kPortalPath, kPortalNotification, QStringLiteral("ActionInvoked"), this,
               SLOT(handlePortalAction(QString, QString, QVariantList)));
}

bool DBusNotifier::sandboxed() { return QFileInfo::exists(QStringLiteral("/.flatpak-info")); }

void DBusNotifier::notify(const DesktopNotice& notice) {
  if (!bus_.isConnected()) return;
  if (sandboxed()) {
    // The counter rises before use, so ids run "vorna-1", "vorna-2" and a new notice from this
    // object does not replace an earlier one.
    const QString id = QStringLiteral("vorna-%1").arg(++portalCount_);
    QVariantMap content{{QStringLiteral("title"), notice.title},
                        {QStringLiteral("body"), notice.body},
                        {QStringLiteral("default-action"), QStringLiteral("app.") + kDefaultAction}};
    if (!notice.files.empty()) {
      const QVariantMap button{{QStringLiteral("label"), QString::fromUtf8(kShowInFolder)},
                               {QStringLiteral("action"), QStringLiteral("app.") + kRevealAction}};
      content.insert(QStringLiteral("buttons"), QVariant::fromValue(QList<QVariantMap>{button}));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalNotification,
                                                       QStringLiteral("AddNotification"));
    call << id << content;
    // The id is our own, so the files can be stored before the call goes out and are there for any
    // click.
    portalShown_[id] = notice.files;
    bus_.asyncCall(call);
    return;
  }
  // The list alternates action key and label, so entries must be added in pairs.
  QStringList actions{kDefaultAction, QString()};
  if (!notice.files.empty()) actions << kRevealAction << QString::fromUtf8(kShowInFolder);
  const QVariantMap hints{{QStringLiteral("desktop-entry"), applicationID()}};
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
  // The explicit uint and qint32 set the D-Bus types of these arguments, which must match the
  // signature of Notify. The 0 asks for a new notice rather than replacing one, and -1 leaves the
  // expiry to the server.
  call << applicationName() << uint{0} << applicationID() << notice.title << notice.body << actions << hints
       << qint32{-1};
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, files = notice.files](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<uint> reply = *finished;
            // The server picks the id, so the files can be filed only once its reply arrives.
            if (!reply.isError()) shown_[reply.value()] = files;
          });
}

void DBusNotifier::handleAction(uint id, const QString& action) {
  const auto notice = shown_.find(id);
  if (notice == shown_.end()) return;  // another application's
  act(notice->second, action);
}

// Erasing an id that is not in the map does nothing, so closings of other applications' notices
// pass harmlessly.
void DBusNotifier::handleClosed(uint id, uint) { shown_.erase(id); }

void DBusNotifier::handlePortalAction(const QString& id, const QString& action, const QVariantList&) {
  const auto notice = portalShown_.find(id);
  if (notice == portalShown_.end()) return;
  // Copied first, because erasing the entry destroys the files it holds. No closing signal is
  // followed for the portal, so an entry is dropped at its first action.
  const std::vector<std::filesystem::path> files = notice->second;
  portalShown_.erase(notice);
  // Removes the prefix that notify added, so "app.reveal" becomes "reveal" and both routes share
  // act.
  act(files, action.startsWith(QLatin1String("app.")) ? action.mid(4) : action);
}

// An action with any other key is ignored, and an empty raise_ is not called, since that would
// throw.
void DBusNotifier::act(const std::vector<std::filesystem::path>& files, const QString& action) {
  if (action == kRevealAction) {
    revealer_.reveal(files);
  } else if (action == kDefaultAction && raise_) {
    raise_();
  }
}

}  // namespace vorna
