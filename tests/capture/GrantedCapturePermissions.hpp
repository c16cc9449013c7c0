#pragma once

// Every capture permission granted, for tests whose subject is what a granted source records.

#include "capture/CapturePermissionService.hpp"

namespace vorna::test {

struct GrantedCapturePermissions : CapturePermissionService {
  CaptureAuthorization cameraAuthorization() override { return CaptureAuthorization::granted; }
  CaptureAuthorization microphoneAuthorization() override { return CaptureAuthorization::granted; }
  bool screenCaptureAccessGranted() override { return true; }
  bool requestScreenCaptureAccess() override { return true; }
};

}  // namespace vorna::test
