/*
 * Starts a dbus-daemon, reads the address it prints, and opens named connections to it that are
 * closed before the daemon is stopped.
 */
#include "support/PrivateSessionBus.hpp"

namespace vorna::test {

PrivateSessionBus::PrivateSessionBus() {
  daemon_.setProgram(QStringLiteral("dbus-daemon"));
  // Without forking, the daemon stays the very process that QProcess watches and terminates.
  daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
  daemon_.start();
  if (!daemon_.waitForStarted(10000)) {
    return;
  }
  // Also ends when the daemon exits early, which leaves the address empty.
  while (!daemon_.canReadLine() && daemon_.state() == QProcess::Running) {
    daemon_.waitForReadyRead(1000);
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
  for (const QString& name : connectionNames_) {
    QDBusConnection::disconnectFromBus(name);
  }
  daemon_.terminate();
  daemon_.waitForFinished(5000);
}

QDBusConnection PrivateSessionBus::connect(const QString& connectionName) {
  connectionNames_.append(connectionName);
  return QDBusConnection::connectToBus(address_, connectionName);
}

}  // namespace vorna::test
