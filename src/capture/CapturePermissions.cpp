#include "capture/CapturePermissions.hpp"

#include "capture/CapturePermissionError.hpp"

namespace vorna {

void CapturePermissions::requestCameraAccess() const {
  if (service_.cameraAuthorization() != CaptureAuthorization::granted) {
    throw CapturePermissionError(CapturePermissionError::cameraDenied);
  }
}

void CapturePermissions::requestMicrophoneAccess() const {
  if (service_.microphoneAuthorization() != CaptureAuthorization::granted) {
    throw CapturePermissionError(CapturePermissionError::microphoneDenied);
  }
}

void CapturePermissions::requireScreenRecordingAccess() const {
  if (service_.screenCaptureAccessGranted()) return;
  if (service_.requestScreenCaptureAccess()) return;
  openScreenRecordingPrivacySettings();
  throw CapturePermissionError(CapturePermissionError::screenRecordingDenied);
}

}  // namespace vorna
