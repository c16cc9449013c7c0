#pragma once

#include <exception>
#include <string_view>

namespace vorna {

// The refusal of a capture permission. Each case has a fixed user-facing text, returned by
// `errorDescription()` and by `what()`.
class CapturePermissionError : public std::exception {
 public:
  enum Code { cameraDenied, microphoneDenied, screenRecordingDenied };

  explicit CapturePermissionError(Code code) : code_(code) {}

  Code code() const { return code_; }
  std::string_view errorDescription() const;
  const char* what() const noexcept override;

  friend bool operator==(const CapturePermissionError& a, const CapturePermissionError& b) {
    return a.code_ == b.code_;
  }

 private:
  Code code_;
};

}  // namespace vorna
