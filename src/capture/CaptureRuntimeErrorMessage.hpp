#pragma once

#include <optional>
#include <string>

namespace vorna {

// What a capture that stopped by itself reports: the platform's error text, or "Camera capture
// stopped unexpectedly." when there is none (the stream just ended). Shared by the camera
// session and the microphone recorder.
std::string captureRuntimeErrorMessage(const std::optional<std::string>& errorText);

// What a camera reports when no picture has come for `kCameraInterruptionTimeout`.
inline constexpr const char* kCameraInterruptedMessage = "Camera capture was interrupted.";
inline constexpr const char* kCameraStoppedMessage = "Camera capture stopped unexpectedly.";

}  // namespace vorna
