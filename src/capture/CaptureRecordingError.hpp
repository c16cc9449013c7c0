#pragma once

#include <exception>
#include <optional>
#include <string>

#include "document/SourceDefinition.hpp"
#include "document/SourceID.hpp"

namespace vorna {

// Every failure that can stop a take from starting or keep a recording from being written.
// Each case has a fixed user-facing text, returned by `errorDescription()` and by `what()`;
// the workspace shows it as its capture status.
class CaptureRecordingError : public std::exception {
 public:
  enum class Code {
    missingSourceKind,  // payload: the slot
    sourceUnavailable,  // payload: the slot's binding
    missingProjectStore,
    streamRecordingOutputRejected,  // a screen or window file could not be written
    cameraInputRejected,
    cameraOutputRejected,
    audioInputRejected,
    audioOutputRejected,
    soundServerNotResponding,  // the sound server cannot be reached or does not answer
    recordingInProgress,       // a start while another start or a take runs
  };

  // "Source 1 has no selected input." / "Source 2 has no selected input."
  static CaptureRecordingError missingSourceKind(SourceID slot);
  // "<displayName> is unavailable."
  static CaptureRecordingError sourceUnavailable(const SourceDefinition& source);
  static CaptureRecordingError missingProjectStore();
  static CaptureRecordingError streamRecordingOutputRejected();
  static CaptureRecordingError cameraInputRejected();
  static CaptureRecordingError cameraOutputRejected();
  static CaptureRecordingError audioInputRejected();
  static CaptureRecordingError audioOutputRejected();
  // "The sound server is not responding."
  static CaptureRecordingError soundServerNotResponding();
  // "Recording is already in progress."
  static CaptureRecordingError recordingInProgress();

  Code code() const { return code_; }
  // The slot of `missingSourceKind`.
  std::optional<SourceID> slot() const { return slot_; }
  // The binding of `sourceUnavailable`.
  const std::optional<SourceDefinition>& source() const { return source_; }

  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const CaptureRecordingError& a, const CaptureRecordingError& b) {
    return a.code_ == b.code_ && a.slot_ == b.slot_ && a.source_ == b.source_;
  }

 private:
  explicit CaptureRecordingError(Code code);

  Code code_;
  std::optional<SourceID> slot_;
  std::optional<SourceDefinition> source_;
  std::string description_;
};

}  // namespace vorna
