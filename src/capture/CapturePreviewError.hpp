#pragma once

#include <exception>
#include <optional>
#include <string>

#include "document/SourceDefinition.hpp"

namespace vorna {

// A live preview that cannot be set up. Each case has a fixed user-facing text, returned by
// `errorDescription()` and by `what()`.
class CapturePreviewError : public std::exception {
 public:
  enum class Code {
    sourceUnavailable,  // payload: the slot's binding
    cameraInputRejected,
    cameraOutputRejected,
  };

  // "<displayName> preview is unavailable."
  static CapturePreviewError sourceUnavailable(const SourceDefinition& source);
  static CapturePreviewError cameraInputRejected();
  static CapturePreviewError cameraOutputRejected();

  Code code() const { return code_; }
  const std::optional<SourceDefinition>& source() const { return source_; }
  const std::string& errorDescription() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const CapturePreviewError& a, const CapturePreviewError& b) {
    return a.code_ == b.code_ && a.source_ == b.source_;
  }

 private:
  CapturePreviewError(Code code, std::string description) : code_(code), description_(std::move(description)) {}

  Code code_;
  std::optional<SourceDefinition> source_;
  std::string description_;
};

}  // namespace vorna
