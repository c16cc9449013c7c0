// The running take's clock and its one stop at a time, on their own.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "workspace/RunningTake.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// Checks a take's clock and the handle that guards its stop. Starting a take ties a clock point to
// a timeline second; beginStop freezes the clock and hands out the one Stop; stopEnded gives a
// future that finishes when that handle ends or is destroyed. Times are offsets from one fixed
// point, so no test sleeps.
const RunningTake::TimePoint kFilesBegin = RunningTake::TimePoint{} + 100s;

TEST(RunningTakeTest, TheClockRunsFromTheTakesFilesToItsStop) {
  RunningTake take;
  EXPECT_FALSE(take.timeAt(kFilesBegin)) << "no take";
  take.start(kFilesBegin, 4.0);
  EXPECT_DOUBLE_EQ(*take.timeAt(kFilesBegin), 4.0);
  // 1.5 s after files that began at timeline second 4.0 gives 4.0 + 1.5 = 5.5.
  EXPECT_DOUBLE_EQ(*take.timeAt(kFilesBegin + 1500ms), 5.5);
  std::optional<RunningTake::Stop> stop = take.beginStop();
  ASSERT_TRUE(stop);
  EXPECT_FALSE(take.timeAt(kFilesBegin + 1750ms)) << "nothing after the stop's first step moves the take's end";
  stop.reset();
  EXPECT_FALSE(take.timeAt(kFilesBegin + 2s)) << "until the next take starts";
  take.start(kFilesBegin + 3s, 5.5);
  EXPECT_DOUBLE_EQ(*take.timeAt(kFilesBegin + 4s), 6.5);
}

TEST(RunningTakeTest, OneStopAtATimeAndItsEndIsAwaited) {
  RunningTake take;
  take.start(kFilesBegin, 0);
  EXPECT_TRUE(take.stopEnded().isFinished()) << "no stop under way";
  std::optional<RunningTake::Stop> first = take.beginStop();
  ASSERT_TRUE(first);
  EXPECT_TRUE(take.isStopping());
  EXPECT_FALSE(take.beginStop()) << "a second request finds the stop under way";
  const QFuture<void> ended = take.stopEnded();
  EXPECT_FALSE(ended.isFinished());

  first->end();
  EXPECT_TRUE(ended.isFinished());
  EXPECT_FALSE(take.isStopping());
  // Ending the same handle again, and then destroying it, must change nothing.
  first->end();  // once
  first.reset();

  // The next take's stop is one of its own; going away ends it too.
  take.start(kFilesBegin + 5s, 1);
  QFuture<void> next;
  {
    std::optional<RunningTake::Stop> stop = take.beginStop();
    ASSERT_TRUE(stop);
    next = take.stopEnded();
    EXPECT_FALSE(next.isFinished());
    // Moving from an optional leaves it engaged, so the reset below destroys a moved-from Stop.
    // That must not end the stop, which `moved` owns until the scope closes.
    std::optional<RunningTake::Stop> moved = std::move(stop);
    stop.reset();
    EXPECT_TRUE(take.isStopping()) << "a moved stop is still under way";
  }
  EXPECT_TRUE(next.isFinished());
  EXPECT_FALSE(take.isStopping());
}

TEST(RunningTakeTest, AStopEndsSafelyAfterItsTakeHasGone) {
  auto take = std::make_unique<RunningTake>();
  std::optional<RunningTake::Stop> stop = take->beginStop();
  const QFuture<void> ended = take->stopEnded();
  take.reset();  // the model went while its stop was awaiting the recorders
  // The handle outlives its take here, so ending it must not depend on the destroyed object, yet
  // the future still has to finish.
  stop.reset();
  EXPECT_TRUE(ended.isFinished());
}

}  // namespace
}  // namespace vorna
