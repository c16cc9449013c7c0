/*
 * Turns picture arrivals into evenly spaced slot times; `slot_` moves only forward, so no slot is
 * handed out twice.
 */
#include "capture/ScreenFramePacer.hpp"

#include <algorithm>

namespace vorna {

void ScreenFramePacer::setInterval(std::int64_t intervalMicroseconds) {
  // At least 2, so that half an interval is not zero.
  interval_ = std::max<std::int64_t>(2, intervalMicroseconds);
}

void ScreenFramePacer::pictureArrived(std::int64_t now) {
  if (!slot_) slot_ = origin_.value_or(now);
  waiting_ = now;
}

std::vector<ScreenFramePacer::Delivery> ScreenFramePacer::due(std::int64_t now) {
  std::vector<Delivery> deliveries;
  if (!slot_) return deliveries;
  while (*slot_ + interval_ / 2 <= now) {
    const std::int64_t close = *slot_ + interval_ / 2;
    // A picture that came after this close keeps waiting: with interval 100 and slot 0, one
    // arriving at 70 misses the close at 50 and fills slot 100.
    if (waiting_ && *waiting_ <= close) {
      deliveries.push_back({*slot_, true});
      waiting_.reset();
      hasPicture_ = true;
    } else if (hasPicture_) {
      deliveries.push_back({*slot_, false});
    }
    *slot_ += interval_;
  }
  return deliveries;
}

std::optional<std::int64_t> ScreenFramePacer::nextClose() const {
  if (!slot_ || (!waiting_ && !hasPicture_)) return std::nullopt;
  return *slot_ + interval_ / 2;
}

}  // namespace vorna
