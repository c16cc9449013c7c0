#include "media/MediaClock.hpp"

#include <ctime>

namespace vorna {

std::int64_t MediaClock::nowMicroseconds() {
  // Read CLOCK_MONOTONIC directly rather than std::chrono::steady_clock: the two agree on
  // Linux, but this one is guaranteed to match the timestamps devices deliver.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

}  // namespace vorna
