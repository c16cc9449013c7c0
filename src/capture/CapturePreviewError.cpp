/*
 * Builds each preview error from its code and text; only an unavailable source also carries its
 * binding, which equality compares too.
 */
#include "capture/CapturePreviewError.hpp"

namespace vorna {

CapturePreviewError CapturePreviewError::sourceUnavailable(const SourceDefinition& source) {
  CapturePreviewError error(Code::sourceUnavailable, source.displayName + " preview is unavailable.");
  // A copy, so the error stays valid after the caller's `source` is gone.
  error.source_ = source;
  return error;
}

CapturePreviewError CapturePreviewError::cameraInputRejected() {
  return {Code::cameraInputRejected, "Camera preview input could not be attached."};
}

CapturePreviewError CapturePreviewError::cameraOutputRejected() {
  return {Code::cameraOutputRejected, "Camera preview output could not be attached."};
}

}  // namespace vorna
