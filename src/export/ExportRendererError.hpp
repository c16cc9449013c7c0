#pragma once

#include <exception>
#include <string_view>

namespace vorna {

// A failure of one export render. Each case has a fixed user-facing text, returned by
// `errorDescription()` and by `what()`; the workspace reports it when an export fails.
class ExportRendererError : public std::exception {
 public:
  enum Code {
    emptyTimeline,
    couldNotCreateWriter,
    couldNotCreatePixelBuffer,
    couldNotCreateContext,
    couldNotCreateCompositionTrack,
    audioMuxFailed,
    writerFailed,
  };

  explicit ExportRendererError(Code code) : code_(code) {}

  Code code() const { return code_; }
  std::string_view errorDescription() const;
  const char* what() const noexcept override;

  friend bool operator==(const ExportRendererError& a, const ExportRendererError& b) { return a.code_ == b.code_; }

 private:
  Code code_;
};

// The render stopped because its stop token was triggered ("Export cancelled"). Distinct
// from ExportRendererError so callers can tell a cancellation from a failure.
class ExportCancelledError : public std::exception {
 public:
  const char* what() const noexcept override { return "Export cancelled"; }
};

}  // namespace vorna
