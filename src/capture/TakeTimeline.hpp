#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>

namespace vorna {

// The one timeline of a take on the media clock (`MediaClock`). Every file of the take starts
// at `start`: a stream whose first frame or sample comes later begins with that offset (the
// first picture held, leading silence), so the files of one take line up from their first
// instant. Once the take is stopped, nothing captured after the stop instant is written.
//
// Shared by the recording manager (which makes it and marks the stop) and the writers of the
// take. `start` is fixed; the stop instant is set once, from any thread, and read by the
// writers' capture threads.
class TakeTimeline {
 public:
  explicit TakeTimeline(std::int64_t startMicroseconds) : start_(startMicroseconds) {}

  std::int64_t start() const { return start_; }

  // Sets the stop instant; later calls keep the first one.
  void markStopped(std::int64_t atMicroseconds) {
    std::int64_t unset = kUnset;
    stop_.compare_exchange_strong(unset, atMicroseconds);
  }
  std::optional<std::int64_t> stop() const {
    const std::int64_t at = stop_.load();
    if (at == kUnset) return std::nullopt;
    return at;
  }

 private:
  static constexpr std::int64_t kUnset = std::numeric_limits<std::int64_t>::min();
  const std::int64_t start_;
  std::atomic<std::int64_t> stop_{kUnset};
};

}  // namespace vorna
