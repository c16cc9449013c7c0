#include "capture/x11/GrabTicks.hpp"

#include <algorithm>

namespace vorna::x11 {

GrabTicks::TimePoint GrabTicks::first(TimePoint now, Interval interval, const TimePoint* origin) {
  if (origin == nullptr || now <= *origin) return now;
  return *origin + ((now - *origin) / interval) * interval;
}

GrabTicks::Next GrabTicks::next(TimePoint tick, Interval interval, TimePoint now) {
  Next next{tick + interval, 0};
  if (now >= next.tick + interval) {
    next.passedOver = (now - next.tick) / interval;
    next.tick += next.passedOver * interval;
  }
  return next;
}

std::int64_t GrabTicks::stamp(std::int64_t tick, std::int64_t interval, std::int64_t began) {
  // The writer rounds a time to the interval it is nearest: the frame's tick up to (and with
  // an odd interval including) half an interval after it.
  return std::min(began, tick + (std::max<std::int64_t>(1, interval) - 1) / 2);
}

}  // namespace vorna::x11
