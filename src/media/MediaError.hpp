#pragma once

#include <exception>
#include <stdexcept>
#include <string>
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
class MediaError : public std::runtime_error {
 public:
  explicit MediaError(const std::string& what, std::string cause = {})
      : std::runtime_error(what), cause_(std::move(cause)) {}

  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

// The system's reason of `failure` when it is a failure of the media layer (`cause()`); empty
// for any other failure.
inline std::string mediaCauseOf(const std::exception& failure) {
  const auto* media = dynamic_cast<const MediaError*>(&failure);
  return media != nullptr ? media->cause() : std::string();
}

}  // namespace vorna
