#include "capture/ScreenFramePacer.hpp"

#include <algorithm>

namespace vorna {

void ScreenFramePacer::setInterval(std::int64_t intervalMicroseconds) {
  interval_ = std::max<std::int64_t>(4, intervalMicroseconds);
}

void ScreenFramePacer::delivered(std::int64_t now) {
  if (!due_) {
    due_ = now + interval_;
    return;
  }
  // Filled more than a quarter interval late: the next slot would open less than half an
  // interval from now, so the slots start again from this delivery.
  const std::int64_t next = *due_ + interval_;
  due_ = next - interval_ / 4 < now + interval_ / 2 ? now + interval_ : next;
}

std::optional<std::int64_t> ScreenFramePacer::heldPictureDue() const {
  if (!due_) return std::nullopt;
  return *due_ - interval_ / 4;
}

std::optional<std::int64_t> ScreenFramePacer::repeatDue() const {
  if (!due_) return std::nullopt;
  return *due_ + interval_ / 4;
}

}  // namespace vorna
