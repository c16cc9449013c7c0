/*
 * Builds the capture errors and the text each one shows. The constructors are private, so callers
 * go through the named factories, which pick a code and let a constructor fill in the description.
 * Two cases need their payload in the sentence, so their factories overwrite the description after
 * construction. The text is stored in the object, which keeps the pointer from `what()` valid as
 * long as the error lives.
 */
#include "capture/CaptureRecordingError.hpp"

namespace vorna {

namespace {

// Returns an empty string, not null, for the two payload cases, because the constructors turn the
// result into a `std::string`. There is no `default`, so compilers that check enum switches can
// point out a new code without a text.
const char* fixedDescription(CaptureRecordingError::Code code) {
  using Code = CaptureRecordingError::Code;
  switch (code) {
    case Code::missingProjectStore:
      return "Project storage is unavailable.";
    case Code::streamRecordingOutputRejected:
      return "Screen recording output could not be attached.";
    case Code::cameraInputRejected:
      return "Camera input could not be attached.";
    case Code::cameraOutputRejected:
      return "Camera recording output could not be attached.";
    case Code::audioInputRejected:
      return "Audio input could not be attached.";
    case Code::audioOutputRejected:
      return "Audio recording output could not be attached.";
    case Code::soundServerNotResponding:
      return "The sound server is not responding.";
    case Code::recordingInProgress:
      return "Recording is already in progress.";
    case Code::missingSourceKind:
    case Code::sourceUnavailable:
      break;
  }
  return "";
}

}  // namespace

CaptureRecordingError::CaptureRecordingError(Code code) : code_(code), description_(fixedDescription(code)) {}

// A non-empty cause replaces the fixed text entirely: "No space left on device" becomes the whole
// description. Equality ignores the cause, so two errors with the same code but different causes
// compare equal.
CaptureRecordingError::CaptureRecordingError(Code code, const std::string& cause)
    : code_(code), cause_(cause), description_(cause.empty() ? fixedDescription(code) : cause) {}

CaptureRecordingError CaptureRecordingError::missingSourceKind(SourceID slot) {
  CaptureRecordingError error(Code::missingSourceKind);
  error.slot_ = slot;
  // Any slot other than `source1` is worded as "Source 2", so a third slot would need its own text
  // here.
  error.description_ = std::string(slot == SourceID::source1 ? "Source 1" : "Source 2") + " has no selected input.";
  return error;
}

CaptureRecordingError CaptureRecordingError::sourceUnavailable(const SourceDefinition& source) {
  CaptureRecordingError error(Code::sourceUnavailable);
  // Keeps a copy, so the error can outlive the caller's binding.
  error.source_ = source;
  error.description_ = source.displayName + " is unavailable.";
  return error;
}

CaptureRecordingError CaptureRecordingError::missingProjectStore() {
  return CaptureRecordingError(Code::missingProjectStore);
}
CaptureRecordingError CaptureRecordingError::streamRecordingOutputRejected(const std::string& cause) {
  return CaptureRecordingError(Code::streamRecordingOutputRejected, cause);
}
CaptureRecordingError CaptureRecordingError::cameraInputRejected() {
  return CaptureRecordingError(Code::cameraInputRejected);
}
CaptureRecordingError CaptureRecordingError::cameraOutputRejected(const std::string& cause) {
  return CaptureRecordingError(Code::cameraOutputRejected, cause);
}
CaptureRecordingError CaptureRecordingError::audioInputRejected() {
  return CaptureRecordingError(Code::audioInputRejected);
}
CaptureRecordingError CaptureRecordingError::audioOutputRejected(const std::string& cause) {
  return CaptureRecordingError(Code::audioOutputRejected, cause);
}
CaptureRecordingError CaptureRecordingError::soundServerNotResponding() {
  return CaptureRecordingError(Code::soundServerNotResponding);
}
CaptureRecordingError CaptureRecordingError::recordingInProgress() {
  return CaptureRecordingError(Code::recordingInProgress);
}

}  // namespace vorna
