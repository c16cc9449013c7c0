#pragma once

#include <chrono>
#include <cstdint>

namespace vorna::x11 {

// The ticks a grabbing thread keeps: one every interval on a grid (from the take's start, or
// from the thread's start). Each grab is for one tick, and a writer that puts a frame on the
// interval nearest its time puts it on that tick's interval when the frame's time lies within
// half an interval after the tick.
//
// A grab that ran long (a new buffer's first touch, a thread held up by other work) ends after
// the next ticks' times. The newest tick whose time has come is grabbed at once; the ones
// before it are passed over and counted, since no grab can be for them any more. A frame grabbed
// for a tick it began late for is stamped at the last time still nearest to that tick: it
// shows the screen as it was up to an interval after the tick, nearer than the picture before
// it, which its interval would otherwise show again.
struct GrabTicks {
  using TimePoint = std::chrono::steady_clock::time_point;
  using Interval = std::chrono::microseconds;

  struct Next {
    TimePoint tick;               // the tick to grab next: now when its time has come
    std::int64_t passedOver = 0;  // ticks between the last one grabbed and that one
    friend bool operator==(const Next&, const Next&) = default;
  };

  // The first tick: the grid's tick at or before `now` (`now` itself without a grid origin).
  static TimePoint first(TimePoint now, Interval interval, const TimePoint* origin);
  // After the grab for `tick` ended at `now`.
  static Next next(TimePoint tick, Interval interval, TimePoint now);
  // The time a frame grabbed for `tick` carries, given when its grab began (both in microseconds
  // of the same clock).
  static std::int64_t stamp(std::int64_t tick, std::int64_t interval, std::int64_t began);
};

}  // namespace vorna::x11
