#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace vorna::test {

// A dbus-daemon of the session kind that lives as long as this object, so tests never touch
// the host's session bus. `connect` opens a new connection to it under a name of its own.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when the daemon did not start.
  const QString& address() const { return address_; }
  QDBusConnection connect(const QString& connectionName);

 private:
  QProcess daemon_;
  QString address_;
  QStringList connectionNames_;
};

}  // namespace vorna::test
