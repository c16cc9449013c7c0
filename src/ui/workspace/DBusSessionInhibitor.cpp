#include "ui/workspace/DBusSessionInhibitor.hpp"

#include <qcoro/qcorodbuspendingcall.h>

#include <QDBusMessage>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QVariantMap>

namespace vorna {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kGnomeService = QStringLiteral("org.gnome.SessionManager");
const QString kGnomePath = QStringLiteral("/org/gnome/SessionManager");
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLoginService = QStringLiteral("org.freedesktop.login1");

// The flags of the portal and of GNOME's session manager: suspend and idle.
constexpr uint kSuspendAndIdle = 4 | 8;

// How long a service may take to answer before it counts as not there. Every service is asked
// asynchronously; this only bounds how long a hold waits before it settles.
constexpr int kAnswerWait = 5000;

QString applicationName() {
  const QString name = QGuiApplication::applicationDisplayName();
  return name.isEmpty() ? QStringLiteral("Vorna") : name;
}

QString applicationID() {
  const QString id = QGuiApplication::desktopFileName();
  return id.isEmpty() ? QStringLiteral("vorna") : id;
}

bool sandboxed() { return QFileInfo::exists(QStringLiteral("/.flatpak-info")); }

bool answered(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

}  // namespace

DBusSessionInhibitor::DBusSessionInhibitor(QDBusConnection session, QDBusConnection system, QObject* parent)
    : QObject(parent), session_(std::move(session)), system_(std::move(system)) {}

DBusSessionInhibitor::~DBusSessionInhibitor() {
  // A hold whose answer is still on the way is released by the task that waits for it.
  release();
}

void DBusSessionInhibitor::hold(std::optional<Activity> activity) {
  if (activity == activity_) return;
  activity_ = activity;
  release();
  if (activity) static_cast<void>(acquire(ticket_, *activity));
}

void DBusSessionInhibitor::release() {
  ++ticket_;
  if (!held_) return;
  release(session_, *held_);
  held_.reset();
  emit heldChanged();
}

void DBusSessionInhibitor::release(const QDBusConnection& session, const Held& held) {
  QDBusConnection bus = session;
  if (!held.portalRequest.path().isEmpty()) {
    bus.asyncCall(QDBusMessage::createMethodCall(kPortalService, held.portalRequest.path(),
                                                 QStringLiteral("org.freedesktop.portal.Request"),
                                                 QStringLiteral("Close")));
  }
  if (held.gnomeCookie) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kGnomeService, kGnomePath, kGnomeService, QStringLiteral("Uninhibit"));
    call << *held.gnomeCookie;
    bus.asyncCall(call);
  }
  if (held.screenSaverCookie) {
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                       QStringLiteral("UnInhibit"));
    call << *held.screenSaverCookie;
    bus.asyncCall(call);
  }
  // logind's inhibitor ends as the last copy of its descriptor closes, with `held`.
}

QCoro::Task<> DBusSessionInhibitor::acquire(std::uint64_t ticket, Activity activity) {
  const QPointer<DBusSessionInhibitor> self(this);
  QDBusConnection session = session_;
  QDBusConnection system = system_;
  const std::string_view why = reason(activity);
  const QString reasonText = QString::fromUtf8(why.data(), static_cast<qsizetype>(why.size()));
  const auto settle = [&](const Held& held) {
    if (self && self->ticket_ == ticket) {
      self->held_ = held;
      emit self->heldChanged();
    } else {
      release(session, held);
    }
  };
  Held held;

  if (!sandboxed()) {
    // GNOME's session manager, asked directly: behind the portal it refuses an application
    // outside a sandbox, which the portal names by no id.
    QDBusMessage owner =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    owner << kGnomeService;
    const QDBusMessage gnome = co_await session.asyncCall(owner, kAnswerWait);
    if (answered(gnome) && gnome.arguments().front().toBool()) {
      QDBusMessage inhibit =
          QDBusMessage::createMethodCall(kGnomeService, kGnomePath, kGnomeService, QStringLiteral("Inhibit"));
      inhibit << applicationID() << uint{0} << reasonText << kSuspendAndIdle;
      const QDBusMessage cookie = co_await session.asyncCall(inhibit, kAnswerWait);
      if (answered(cookie)) {
        held.gnomeCookie = cookie.arguments().front().toUInt();
        settle(held);
        co_return;
      }
    }
  }

  // The portal, where it offers inhibition: its interface answers for its version.
  QDBusMessage version = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  version << kPortalInhibit << QStringLiteral("version");
  if (const QDBusMessage offered = co_await session.asyncCall(version, kAnswerWait);
      offered.type() == QDBusMessage::ReplyMessage) {
    QDBusMessage inhibit =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInhibit, QStringLiteral("Inhibit"));
    const QString token =
        QStringLiteral("vorna%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    inhibit << QString() << kSuspendAndIdle
            << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("reason"), reasonText}};
    const QDBusMessage request = co_await session.asyncCall(inhibit, kAnswerWait);
    if (answered(request)) held.portalRequest = request.arguments().front().value<QDBusObjectPath>();
  }

  // The screen saver keeps the screen on and unlocked: beside the portal too, whose backend may
  // pass on only the machine's sleep (KDE's hands PowerDevil an inhibition of suspend alone,
  // and KDE's screen saver service is what keeps the screen from dimming and locking).
  QDBusMessage screenSaver = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                            QStringLiteral("Inhibit"));
  screenSaver << applicationName() << reasonText;
  if (const QDBusMessage cookie = co_await session.asyncCall(screenSaver, kAnswerWait); answered(cookie))
    held.screenSaverCookie = cookie.arguments().front().toUInt();
  if (!held.portalRequest.path().isEmpty()) {
    settle(held);
    co_return;
  }

  // Without the portal, logind keeps the machine awake.
  QDBusMessage login =
      QDBusMessage::createMethodCall(kLoginService, QStringLiteral("/org/freedesktop/login1"),
                                     QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  login << QStringLiteral("idle:sleep") << applicationName() << reasonText << QStringLiteral("block");
  if (system.isConnected()) {
    if (const QDBusMessage descriptor = co_await system.asyncCall(login, kAnswerWait); answered(descriptor))
      held.loginInhibitor = descriptor.arguments().front().value<QDBusUnixFileDescriptor>();
  }
  settle(held);
}

}  // namespace vorna
