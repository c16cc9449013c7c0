#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace vorna {

// A failure of the media layer: a file that cannot be opened or written, a codec that is
// missing or refuses its settings, a conversion that cannot be set up. The text names the
// step and carries FFmpeg's own description of the error; it is meant for diagnostics, not
// for the user (callers map failures to their own user-facing errors).
//
// `cause()` is the platform's own description of what went wrong ("No space left on device",
// "Permission denied"), without the step or any path, when the failure came from FFmpeg or
// the system; empty otherwise. It is plain enough to show to the user after a text of one's
// own.
//
// `systemError()` tells a file that could not be read or written (the system refused or
// failed to give or take its bytes: EACCES, EIO, ENOMEM) from one whose contents are no media:
// it is the system's error code when the failure was one (from errno, or from FFmpeg's code
// for it, `ff::systemErrorOf`), and empty for everything else (data that is no valid media, a
// codec that is missing, a seek that the file's index does not allow).
class MediaError : public std::runtime_error {
 public:
  explicit MediaError(const std::string& what, std::string cause = {}, std::error_code systemError = {})
      : std::runtime_error(what), cause_(std::move(cause)), systemError_(systemError) {}

  const std::string& cause() const { return cause_; }
  const std::error_code& systemError() const { return systemError_; }

 private:
  std::string cause_;
  std::error_code systemError_;
};

// The system's reason of `failure` when it is a failure of the media layer (`cause()`); empty
// for any other failure.
inline std::string mediaCauseOf(const std::exception& failure) {
  const auto* media = dynamic_cast<const MediaError*>(&failure);
  return media != nullptr ? media->cause() : std::string();
}

}  // namespace vorna
