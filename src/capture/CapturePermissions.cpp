/*
 * Turns the permission service's answers into a plain return or an error, directly for camera and
 * screen, through a future for the microphone.
 */
#include "capture/CapturePermissions.hpp"

#include "capture/CapturePermissionError.hpp"
#include "capture/CaptureRecordingError.hpp"

namespace vorna {

void CapturePermissions::requestCameraAccess() const {
  // An `unreachable` answer is refused here just like `denied`.
  if (service_.cameraAuthorization() != CaptureAuthorization::granted) {
    throw CapturePermissionError(CapturePermissionError::cameraDenied);
  }
}

QFuture<void> CapturePermissions::requestMicrophoneAccess() const {
  // The task captures the service rather than `this`, so it reads no member from the other thread.
  CapturePermissionService& service = service_;
  return checks_->run([&service] {
    switch (service.microphoneAuthorization()) {
      case CaptureAuthorization::granted:
        return;
      case CaptureAuthorization::unreachable:
        throw CaptureRecordingError::soundServerNotResponding();
      case CaptureAuthorization::denied:
        break;
    }
    throw CapturePermissionError(CapturePermissionError::microphoneDenied);
  });
}

void CapturePermissions::requireScreenRecordingAccess() const {
  if (service_.screenCaptureAccessGranted()) return;
  if (service_.requestScreenCaptureAccess()) return;
  // Whether the pane opened is not checked; the caller gets the same error either way.
  openScreenRecordingPrivacySettings();
  throw CapturePermissionError(CapturePermissionError::screenRecordingDenied);
}

}  // namespace vorna
