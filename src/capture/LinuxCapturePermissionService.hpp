#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "capture/CapturePermissionService.hpp"

namespace vorna {

// Capture permissions as Linux grants them: there is no consent prompt, so each answer is a
// check of whether the device can be used.
// - Screen capture: an X connection opens and the root window can be read (so a Wayland-only
//   session, or none at all, is denied). Asking again checks again.
// - Camera: denied when video nodes exist but none of them opens for reading and writing;
//   granted when there are none (there is nothing to refuse).
// - Microphone: granted when a PulseAudio context connects, denied when the server refuses this
//   client, unreachable when no server is there or it does not answer in time.
class LinuxCapturePermissionService final : public CapturePermissionService {
 public:
  struct Locations {
    std::optional<std::string> x11Display;   // nothing: DISPLAY of the environment
    std::optional<std::string> pulseServer;  // nothing: the default server
    std::filesystem::path deviceDirectory = "/dev";
  };

  LinuxCapturePermissionService() = default;
  explicit LinuxCapturePermissionService(Locations locations) : locations_(std::move(locations)) {}

  CaptureAuthorization cameraAuthorization() override;
  CaptureAuthorization microphoneAuthorization() override;
  bool screenCaptureAccessGranted() override;
  bool requestScreenCaptureAccess() override;

 private:
  Locations locations_;
};

}  // namespace vorna
