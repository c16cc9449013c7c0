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
  // Filled more than half an interval late: the thread was held up (a repeat is due a quarter
  // interval late, and its timer may run a little later still). The slots start again from
  // this delivery rather than open the next one at once.
  const std::int64_t late = now - *due_;
  due_ = late > interval_ / 2 ? now + interval_ : *due_ + interval_;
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
