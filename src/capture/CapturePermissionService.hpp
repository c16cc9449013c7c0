#pragma once

namespace vorna {

// Whether the platform lets this process use a kind of capture device. Linux has no consent
// prompt, so there is no undecided state: access is there, refused, or cannot be asked for
// because the service that grants it (the sound server) is missing or does not answer.
enum class CaptureAuthorization { granted, denied, unreachable };

// The platform's answers about capture permissions. The real implementation is
// `LinuxCapturePermissionService`; tests inject their own to drive every path.
// Called on the main thread, except `microphoneAuthorization`, which is called on a thread of
// its own (it may wait for the sound server); each call asks the platform afresh (nothing is
// cached).
class CapturePermissionService {
 public:
  virtual ~CapturePermissionService() = default;

  virtual CaptureAuthorization cameraAuthorization() = 0;
  virtual CaptureAuthorization microphoneAuthorization() = 0;
  // Whether screen capture is possible right now, without asking the user.
  virtual bool screenCaptureAccessGranted() = 0;
  // Asks for screen capture access; true when it is granted afterwards.
  virtual bool requestScreenCaptureAccess() = 0;
};

}  // namespace vorna
