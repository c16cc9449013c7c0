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
  // The three output failures take the system's own reason when one is known ("No space left
  // on device"): it is then their text, else the fixed one ("Screen recording output could not
  // be attached.").
  static CaptureRecordingError streamRecordingOutputRejected(const std::string& cause = {});
  static CaptureRecordingError cameraInputRejected();
  static CaptureRecordingError cameraOutputRejected(const std::string& cause = {});
  static CaptureRecordingError audioInputRejected();
  static CaptureRecordingError audioOutputRejected(const std::string& cause = {});
  // "The sound server is not responding."
  static CaptureRecordingError soundServerNotResponding();
  // "Recording is already in progress."
  static CaptureRecordingError recordingInProgress();

  Code code() const { return code_; }
  // The slot of `missingSourceKind`.
  std::optional<SourceID> slot() const { return slot_; }
  // The binding of `sourceUnavailable`.
  const std::optional<SourceDefinition>& source() const { return source_; }

  // The system's reason of an output failure; empty when none is known.
  const std::string& cause() const { return cause_; }
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const CaptureRecordingError& a, const CaptureRecordingError& b) {
    return a.code_ == b.code_ && a.slot_ == b.slot_ && a.source_ == b.source_;
  }

 private:
  explicit CaptureRecordingError(Code code);
  CaptureRecordingError(Code code, const std::string& cause);

  Code code_;
  std::optional<SourceID> slot_;
  std::optional<SourceDefinition> source_;
  std::string cause_;
  std::string description_;
};

}  // namespace vorna
