#pragma once

#include <cstdint>

namespace vorna {

// A time base or rate as a fraction, like 1/1000000 (microseconds) or 1/600.
struct MediaRational {
  int num = 0;
  int den = 1;

  double toDouble() const { return den == 0 ? 0.0 : static_cast<double>(num) / den; }
  friend bool operator==(const MediaRational&, const MediaRational&) = default;
};

// The time base of every capture timestamp: microseconds.
inline constexpr MediaRational kMicrosecondTimeBase{1, 1'000'000};

// `value` counted in `from` converted to `to`, rounded to the nearest tick (halves away from zero).
std::int64_t rescaleTime(std::int64_t value, MediaRational from, MediaRational to);

}  // namespace vorna
