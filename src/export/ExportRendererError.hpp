#pragma once

#include <stdexcept>
#include <string>

namespace vorna {

// The export's own failures, each with the text the workspace reports when an export fails.
// Failures of the media layer and the file system reach the caller as their own errors.
class ExportRendererError : public std::runtime_error {
 public:
  enum class Case {
    emptyTimeline,
    couldNotCreateWriter,
    couldNotCreatePixelBuffer,
    couldNotCreateContext,
    couldNotCreateCompositionTrack,
    audioMuxFailed,
    writerFailed,
  };

  explicit ExportRendererError(Case value);

  Case value() const { return value_; }
  static std::string description(Case value);

  friend bool operator==(const ExportRendererError& a, const ExportRendererError& b) { return a.value_ == b.value_; }

 private:
  Case value_;
};

// An export stopped by its caller; nothing it made is left behind.
class ExportCancelled : public std::runtime_error {
 public:
  ExportCancelled() : std::runtime_error("The export was cancelled.") {}
};

}  // namespace vorna
