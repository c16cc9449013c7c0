#include "capture/portal/PortalPlatform.hpp"

#include <QDBusConnectionInterface>

namespace vorna::portal {

bool PortalCapturePermissionService::screenCaptureAccessGranted() {
  QDBusConnectionInterface* busInterface = bus_.interface();
  if (busInterface == nullptr) return false;
  const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
  if (busInterface->isServiceRegistered(service).value()) return true;
  const QDBusReply<QStringList> activatable = busInterface->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(service);
}

}  // namespace vorna::portal
