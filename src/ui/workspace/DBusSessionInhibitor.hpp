#pragma once

// The session inhibitor of the Linux desktop, on D-Bus, the first that answers of:
// - outside a sandbox, GNOME's session manager (`org.gnome.SessionManager` Inhibit, idle and
//   suspend, under the desktop entry's name; Uninhibit releases it, and the manager drops it
//   when our bus connection ends). GNOME's portal backend passes the portal's requests on to
//   it with the application's id, which the portal leaves empty for an application outside a
//   sandbox, and the session manager refuses those;
// - where the desktop portal offers `org.freedesktop.portal.Inhibit` (KDE Plasma, any
//   sandbox), its Inhibit with the idle and suspend flags; the portal's request object is
//   closed to release it, and the portal closes it itself when our bus connection ends;
//   together with `org.freedesktop.ScreenSaver` where it runs: KDE's portal backend hands
//   PowerDevil an inhibition of suspend only, and the screen is kept from dimming and locking
//   by KDE's screen saver service (as KDE's own applications keep it), which passes an
//   inhibition of the screen's settings and of suspend on to PowerDevil and keeps its own
//   screen locker from locking;
// - elsewhere, `org.freedesktop.ScreenSaver` on the session bus (idle: blanking and lock;
//   released by UnInhibit, and by the service when our connection ends) together with
//   logind's `org.freedesktop.login1.Manager.Inhibit` for "idle:sleep" on the system bus,
//   which hands over a file descriptor: the inhibition lasts while it is open.
// Each holds the reason of `SessionInhibitor::reason` and the application's display name.
// A service that is missing, refuses or does not answer within a few seconds is passed over in
// silence.
//
// Main thread only. Asking is asynchronous and never blocks; a hold that a later `hold` (or the
// destructor) overtook while its answer was on the way is released as soon as that answer
// arrives (the connections are shared, so that they outlive this object).

#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <cstdint>
#include <optional>

#include "workspace/SessionInhibitor.hpp"

namespace vorna {

class DBusSessionInhibitor final : public QObject, public SessionInhibitor {
  Q_OBJECT

 public:
  explicit DBusSessionInhibitor(QDBusConnection session = QDBusConnection::sessionBus(),
                                QDBusConnection system = QDBusConnection::systemBus(), QObject* parent = nullptr);
  ~DBusSessionInhibitor() override;

  void hold(std::optional<Activity> activity) override;

  // What is held now (answers that have arrived); each mechanism is one of the above.
  bool holdsPortalRequest() const { return held_ && !held_->portalRequest.path().isEmpty(); }
  bool holdsGnomeCookie() const { return held_ && held_->gnomeCookie.has_value(); }
  bool holdsScreenSaverCookie() const { return held_ && held_->screenSaverCookie.has_value(); }
  bool holdsLoginInhibitor() const { return held_ && held_->loginInhibitor.isValid(); }

 signals:
  // An answer arrived and what is held changed (tests wait for it).
  void heldChanged();

 private:
  // What one hold obtained; released as a whole.
  struct Held {
    QDBusObjectPath portalRequest;
    std::optional<std::uint32_t> gnomeCookie;
    std::optional<std::uint32_t> screenSaverCookie;
    QDBusUnixFileDescriptor loginInhibitor;
  };

  // Asks the desktop for a hold; keeps what it obtained, or releases it when a later hold
  // (or the destructor) overtook `ticket` meanwhile.
  QCoro::Task<> acquire(std::uint64_t ticket, Activity activity);
  void release();
  static void release(const QDBusConnection& session, const Held& held);

  QDBusConnection session_;
  QDBusConnection system_;
  std::optional<Activity> activity_;
  std::uint64_t ticket_ = 0;  // the hold asked for last; answers of earlier ones are released
  std::optional<Held> held_;
};

}  // namespace vorna
