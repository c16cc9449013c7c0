/*
 * Claims bus names and the whole object tree under "/", then swallows each call that arrives there
 * and notes only its member name.
 */
#include "support/UnansweringService.hpp"

#include <QDBusMessage>

namespace vorna::test {

UnansweringService::UnansweringService(QDBusConnection bus, const QStringList& names)
    : bus_(std::move(bus)), names_(names) {
  // Registering comes before the && so that one refused name does not keep the later ones from
  // being tried.
  for (const QString& name : names_) ownsNames_ = bus_.registerService(name) && ownsNames_;
  ownsNames_ = bus_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath) && ownsNames_;
}

UnansweringService::~UnansweringService() {
  bus_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
  for (const QString& name : names_) bus_.unregisterService(name);
}

QString UnansweringService::introspect(const QString&) const { return {}; }

bool UnansweringService::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  // Taken, so that no error is sent in its place, and never answered.
  calls_.append(message.member());
  return true;
}

}  // namespace vorna::test
