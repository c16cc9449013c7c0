/*
 * Treats an empty error text like a missing one, so a capture that stopped by itself is reported
 * with a sentence.
 */
#include "capture/CaptureRuntimeErrorMessage.hpp"

namespace vorna {

std::string captureRuntimeErrorMessage(const std::optional<std::string>& errorText) {
  if (errorText && !errorText->empty()) return *errorText;
  return kCameraStoppedMessage;
}

std::string microphoneRuntimeErrorMessage(const std::optional<std::string>& errorText) {
  if (errorText && !errorText->empty()) return *errorText;
  return kAudioStoppedMessage;
}

}  // namespace vorna
