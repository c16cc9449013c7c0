#include "capture/portal/PortalPlatform.hpp"

#include <QDBusConnectionInterface>

namespace vorna::portal {

bool PortalCapturePermissionService::screenCaptureAccessGranted() {
  if (sources_ && sources_->lastDialogCancelled()) return false;
  return portalAnswers();
}

bool PortalCapturePermissionService::requestScreenCaptureAccess() {
  if (sources_) sources_->forgetCancelledDialog();
  return portalAnswers();
}

bool PortalCapturePermissionService::portalAnswers() {
  QDBusConnectionInterface* busInterface = bus_.interface();
  if (busInterface == nullptr) return false;
  const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
  if (busInterface->isServiceRegistered(service).value()) return true;
  const QDBusReply<QStringList> activatable = busInterface->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(service);
}

}  // namespace vorna::portal
