#pragma once

#include <stdexcept>
#include <string>

namespace vorna {

// A failure of the media layer: a file that cannot be opened or written, a codec that is
// missing or refuses its settings, a conversion that cannot be set up. The text names the
// step and carries FFmpeg's own description of the error; it is meant for diagnostics, not
// for the user (callers map failures to their own user-facing errors).
class MediaError : public std::runtime_error {
 public:
  explicit MediaError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace vorna
