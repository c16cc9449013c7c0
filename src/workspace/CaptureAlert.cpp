/*
 * Returns a capture status unchanged when it begins with one of four alert prefixes, and an empty
 * string otherwise.
 */
#include "workspace/CaptureAlert.hpp"

namespace vorna {

std::string captureAlertText(std::string_view captureStatus) {
  for (const std::string_view prefix :
       {kCaptureInterruptedPrefix, kAudioInterruptedPrefix, kCaptureFailedPrefix, kCaptureUnavailablePrefix}) {
    if (captureStatus.starts_with(prefix)) return std::string(captureStatus);
  }
  return {};
}

}  // namespace vorna
