/*
 * Maps a permission refusal's code to its fixed text, one string literal per case, which both
 * accessors return without allocating.
 */
#include "capture/CapturePermissionError.hpp"

namespace vorna {

namespace {
const char* descriptionOf(CapturePermissionError::Code code) {
  switch (code) {
    case CapturePermissionError::cameraDenied:
      return "Camera access was not granted: add your user to the video group.";
    case CapturePermissionError::microphoneDenied:
      return "Microphone access was not granted.";
    case CapturePermissionError::screenRecordingDenied:
      return "Screen capture access was not granted.";
  }
  // Reached only by a value outside the enum; the empty literal keeps `what()` from returning
  // null.
  return "";
}
}  // namespace

std::string_view CapturePermissionError::errorDescription() const { return descriptionOf(code_); }

const char* CapturePermissionError::what() const noexcept { return descriptionOf(code_); }

}  // namespace vorna
