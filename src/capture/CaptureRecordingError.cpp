#include "capture/CaptureRecordingError.hpp"

namespace vorna {

namespace {

const char* fixedDescription(CaptureRecordingError::Case errorCase) {
  using Case = CaptureRecordingError::Case;
  switch (errorCase) {
    case Case::missingProjectStore:
      return "Project storage is unavailable.";
    case Case::streamRecordingOutputRejected:
      return "Screen recording output could not be attached.";
    case Case::cameraInputRejected:
      return "Camera input could not be attached.";
    case Case::cameraOutputRejected:
      return "Camera recording output could not be attached.";
    case Case::audioInputRejected:
      return "Audio input could not be attached.";
    case Case::audioOutputRejected:
      return "Audio recording output could not be attached.";
    case Case::missingSourceKind:
    case Case::sourceUnavailable:
      break;
  }
  return "";
}

}  // namespace

CaptureRecordingError::CaptureRecordingError(Case errorCase)
    : case_(errorCase), description_(fixedDescription(errorCase)) {}

CaptureRecordingError CaptureRecordingError::missingSourceKind(SourceID slot) {
  CaptureRecordingError error(Case::missingSourceKind);
  error.slot_ = slot;
  error.description_ = std::string(slot == SourceID::source1 ? "Source 1" : "Source 2") + " has no selected input.";
  return error;
}

CaptureRecordingError CaptureRecordingError::sourceUnavailable(const SourceDefinition& source) {
  CaptureRecordingError error(Case::sourceUnavailable);
  error.source_ = source;
  error.description_ = source.displayName + " is unavailable.";
  return error;
}

CaptureRecordingError CaptureRecordingError::missingProjectStore() {
  return CaptureRecordingError(Case::missingProjectStore);
}
CaptureRecordingError CaptureRecordingError::streamRecordingOutputRejected() {
  return CaptureRecordingError(Case::streamRecordingOutputRejected);
}
CaptureRecordingError CaptureRecordingError::cameraInputRejected() {
  return CaptureRecordingError(Case::cameraInputRejected);
}
CaptureRecordingError CaptureRecordingError::cameraOutputRejected() {
  return CaptureRecordingError(Case::cameraOutputRejected);
}
CaptureRecordingError CaptureRecordingError::audioInputRejected() {
  return CaptureRecordingError(Case::audioInputRejected);
}
CaptureRecordingError CaptureRecordingError::audioOutputRejected() {
  return CaptureRecordingError(Case::audioOutputRejected);
}

}  // namespace vorna
