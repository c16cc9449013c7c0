#include <gtest/gtest.h>

#include "capture/x11/GrabTicks.hpp"

namespace vorna::x11 {
namespace {

using std::chrono::microseconds;
using TimePoint = GrabTicks::TimePoint;

TimePoint at(std::int64_t us) { return TimePoint(microseconds(us)); }

// The interval a writer rounds a file time to.
std::int64_t nearest(std::int64_t time, std::int64_t interval) { return (time + interval / 2) / interval; }

TEST(GrabTicks, TheFirstTickIsTheGridsTickAtOrBeforeTheStart) {
  const microseconds interval(33'333);
  const TimePoint origin = at(1'000'000);
  EXPECT_EQ(GrabTicks::first(at(1'050'000), interval, &origin), at(1'033'333));
  EXPECT_EQ(GrabTicks::first(at(1'033'333), interval, &origin), at(1'033'333));
  EXPECT_EQ(GrabTicks::first(at(900'000), interval, &origin), at(900'000)) << "a start before the origin";
  EXPECT_EQ(GrabTicks::first(at(1'050'000), interval, nullptr), at(1'050'000)) << "no grid: from the start";
}

// A grab for the tick at 0 ends at `ended`: which tick runs next, and how many are passed over.
TEST(GrabTicks, AfterALongGrabTheNewestTickThatHasComeRunsAtOnce) {
  const microseconds interval(1'000);
  struct Case {
    const char* name;
    std::int64_t ended;
    std::int64_t next;
    std::int64_t passedOver;
  };
  for (const Case& c : {
           Case{"in time: the next tick is waited for", 400, 1'000, 0},
           Case{"just at the next tick", 1'000, 1'000, 0},
           // Passed over before, and its interval then showed the picture before again.
           Case{"the next tick most of an interval gone: still grabbed", 1'700, 1'000, 0},
           Case{"the tick after it has come too: the older is passed over", 2'000, 2'000, 1},
           Case{"far behind: only the newest runs", 5'300, 5'000, 4},
       }) {
    const GrabTicks::Next next = GrabTicks::next(at(0), interval, at(c.ended));
    EXPECT_EQ(next, (GrabTicks::Next{at(c.next), c.passedOver})) << c.name;
  }
}

// A frame keeps its grab's time unless it began late for its tick; then it carries the last
// time the writer still rounds to that tick, with odd and even intervals.
TEST(GrabTicks, AFrameGrabbedLateIsStampedInItsTicksInterval) {
  struct Case {
    std::int64_t interval;
    std::int64_t tick;
    std::int64_t began;
    std::int64_t stamp;
  };
  for (const Case& c : {
           Case{33'333, 66'666, 66'666, 66'666},
           Case{33'333, 66'666, 70'000, 70'000},
           Case{33'333, 66'666, 83'332, 83'332},
           Case{33'333, 66'666, 83'333, 83'332},
           Case{33'333, 66'666, 99'000, 83'332},
           Case{200, 1'000, 1'150, 1'099},
           Case{200, 1'000, 1'050, 1'050},
           Case{1, 7, 9, 7},
       }) {
    const std::int64_t stamp = GrabTicks::stamp(c.tick, c.interval, c.began);
    EXPECT_EQ(stamp, c.stamp) << c.interval << " " << c.began;
    EXPECT_EQ(nearest(stamp, c.interval), nearest(c.tick, c.interval)) << c.interval << " " << c.began;
  }
}

}  // namespace
}  // namespace vorna::x11
