#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace vorna {

// A failure of one export render. Each case has a fixed user-facing text, returned by
// `errorDescription()` and by `what()`; the workspace reports it when an export fails. A
// failure that the system explained carries that explanation as its cause, in plain words and
// without any path ("No space left on device"); the text then ends with it: "The export writer
// failed: No space left on device."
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
    couldNotCreateFolder,
  };

  explicit ExportRendererError(Code code, std::string cause = {});

  Code code() const { return code_; }
  // The system's explanation; empty when there is none.
  const std::string& cause() const { return cause_; }
  std::string_view errorDescription() const;
  const char* what() const noexcept override;

  friend bool operator==(const ExportRendererError& a, const ExportRendererError& b) {
    return a.code_ == b.code_ && a.cause_ == b.cause_;
  }

 private:
  Code code_;
  std::string cause_;
  std::string description_;
};

// The render stopped because its stop token was triggered ("Export cancelled"). Distinct
// from ExportRendererError so callers can tell a cancellation from a failure.
class ExportCancelledError : public std::exception {
 public:
  const char* what() const noexcept override { return "Export cancelled"; }
};

}  // namespace vorna
