/*
 * Answers the screen capture permission questions from what the shared sources already hold; a
 * cancelled dialog refuses access until a new request forgets it.
 */
#include "capture/portal/PortalPlatform.hpp"

namespace vorna::portal {

bool PortalCapturePermissionService::screenCaptureAccessGranted() {
  if (sources_->lastDialogCancelled()) return false;
  return portalOffersScreens();
}

bool PortalCapturePermissionService::requestScreenCaptureAccess() {
  sources_->forgetCancelledDialog();
  return portalOffersScreens();
}

bool PortalCapturePermissionService::portalOffersScreens() const {
  const std::optional<PortalScreenCastOffer> offered = sources_->offered();
  // Still no answer counts as access.
  return !offered || offered->displays || offered->windows;
}

}  // namespace vorna::portal
