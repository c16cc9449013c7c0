/*
 * Answers each permission question by trying the device at that moment and storing no result, so a
 * later call can answer differently.
 */
#include "capture/LinuxCapturePermissionService.hpp"

#include <pulse/def.h>

#include "capture/pulse/PulseSession.hpp"
#include "capture/v4l2/VideoNodes.hpp"
#include "capture/x11/XcbConnection.hpp"

namespace vorna {

CaptureAuthorization LinuxCapturePermissionService::cameraAuthorization() {
  return v4l2::videoNodesAccessible(locations_.deviceDirectory) ? CaptureAuthorization::granted
                                                                : CaptureAuthorization::denied;
}

CaptureAuthorization LinuxCapturePermissionService::microphoneAuthorization() {
  int error = 0;
  if (pulse::PulseSession::connect(locations_.pulseServer, &error)) return CaptureAuthorization::granted;
  // Only a refusal by the server counts as denied; every other failed connect is reported as
  // unreachable.
  return error == PA_ERR_ACCESS ? CaptureAuthorization::denied : CaptureAuthorization::unreachable;
}

bool LinuxCapturePermissionService::screenCaptureAccessGranted() {
  const auto connection = x11::XcbConnection::open(locations_.x11Display);
  if (!connection) return false;
  // One pixel of the root window: what a capture reads, under whatever access control the
  // server applies.
  xcb_connection_t* c = connection->get();
  // An open connection does not prove that the screen may be read, so a null reply to this read
  // counts as no access. ~0U asks for all bit planes.
  const auto pixel = x11::takeReply(xcb_get_image_reply, c,
                                    xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection->root(), 0, 0, 1, 1, ~0U));
  return pixel != nullptr;
}

// With no prompt to show, asking is just a fresh check.
bool LinuxCapturePermissionService::requestScreenCaptureAccess() { return screenCaptureAccessGranted(); }

}  // namespace vorna
