#pragma once

#include <cstdint>

namespace vorna {

// The one clock that stamps every captured frame and sample: the system's monotonic clock
// (CLOCK_MONOTONIC, the same clock V4L2 buffer timestamps use) read in whole microseconds.
// Every recorder stamps with this clock, so timestamps of different sources compare directly.
// Thread-safe; never goes backwards.
struct MediaClock {
  static std::int64_t nowMicroseconds();
};

}  // namespace vorna
