// The real clock and timers under the Qt event loop, and the manual clock the other tests use.
#include <gtest/gtest.h>

#include <QObject>
#include <memory>

#include "ManualWorkspaceClock.hpp"
#include "capture/EventLoopWait.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::runEventsUntil;

// Runs the real timers under the Qt event loop and moves the manual clock by hand. Callbacks count
// into locals captured by reference. runEventsUntil waits for a count or, with a predicate that
// stays false, just lets time pass so that an unwanted tick would show.
TEST(SteadyWorkspaceClockTest, NowNeverGoesBack) {
  SteadyWorkspaceClock clock;
  auto previous = clock.now();
  for (int i = 0; i < 1000; ++i) {
    const auto now = clock.now();
    // Equal readings pass: two calls in a row may get the same instant.
    EXPECT_LE(previous, now);
    previous = now;
  }
}

TEST(SteadyWorkspaceClockTest, ARepeatingTimerTicksUntilItsHandleGoes) {
  SteadyWorkspaceClock clock;
  QObject owner;
  int ticks = 0;
  const auto started = clock.now();
  auto timer = clock.startRepeating(owner, 10ms, [&] { ++ticks; });
  ASSERT_TRUE(runEventsUntil([&] { return ticks >= 3; }));
  // Three intervals make 30 ms; the lower bound of 25 ms leaves room for ticks that come slightly
  // early.
  EXPECT_GE(clock.now() - started, 25ms) << "three ticks of 10 ms";

  timer.reset();
  const int stoppedAt = ticks;
  // Six intervals pass here, so a timer still running would raise the count.
  runEventsUntil([] { return false; }, 60ms);
  EXPECT_EQ(ticks, stoppedAt);
}

TEST(SteadyWorkspaceClockTest, AOneShotTimerFiresOnce) {
  SteadyWorkspaceClock clock;
  QObject owner;
  int fired = 0;
  auto timer = clock.startOneShot(owner, 5ms, [&] { ++fired; });
  ASSERT_TRUE(runEventsUntil([&] { return fired == 1; }));
  runEventsUntil([] { return false; }, 40ms);
  EXPECT_EQ(fired, 1);

  // A one-shot timer whose handle goes first never fires.
  int cancelled = 0;
  clock.startOneShot(owner, 5ms, [&] { ++cancelled; }).reset();
  runEventsUntil([] { return false; }, 40ms);
  EXPECT_EQ(cancelled, 0);
}

TEST(SteadyWorkspaceClockTest, AHandleMayBeDroppedFromItsOwnTick) {
  SteadyWorkspaceClock clock;
  QObject owner;
  int ticks = 0;
  std::unique_ptr<WorkspaceTimer> timer;
  // The callback destroys the handle of the timer that is calling it, so the handle is declared
  // first and captured by reference.
  timer = clock.startRepeating(owner, 5ms, [&] {
    ++ticks;
    timer.reset();
  });
  ASSERT_TRUE(runEventsUntil([&] { return ticks == 1; }));
  runEventsUntil([] { return false; }, 40ms);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(timer, nullptr);
}

TEST(SteadyWorkspaceClockTest, TimersGoWithTheirOwner) {
  SteadyWorkspaceClock clock;
  int ticks = 0;
  std::unique_ptr<WorkspaceTimer> timer;
  {
    QObject owner;
    timer = clock.startRepeating(owner, 5ms, [&] { ++ticks; });
    // The timer is a child of the owner, so Qt deletes it with the owner at the end of this block.
    EXPECT_EQ(owner.children().size(), 1);
  }
  runEventsUntil([] { return false; }, 40ms);
  EXPECT_EQ(ticks, 0);
  timer.reset();  // the timer went with its owner: nothing left to stop
}

TEST(ManualWorkspaceClockTest, FiresTimersInTheOrderTheyFallDue) {
  test::ManualWorkspaceClock clock;
  QObject owner;
  const auto start = clock.now();
  std::vector<std::string> log;
  auto tick =
      clock.startRepeating(owner, 100ms, [&] { log.push_back("tick " + std::to_string((clock.now() - start) / 1ms)); });
  auto once = clock.startOneShot(owner, 250ms, [&] { log.push_back("once"); });
  auto dropped = clock.startOneShot(owner, 50ms, [&] { log.push_back("dropped"); });
  dropped.reset();

  // One step of 300 ms covers the ticks at 100, 200 and 300 and the one-shot at 250. The logged
  // times show that now() reads each tick's due time during its callback, not the final 300.
  clock.advance(300ms);
  EXPECT_EQ(log, (std::vector<std::string>{"tick 100", "tick 200", "once", "tick 300"}));
  EXPECT_EQ(clock.now() - start, 300ms);
  // Only the repeating timer is left: the one-shot has fired and the dropped one no longer counts.
  EXPECT_EQ(clock.pendingTimers(), 1u);
  tick.reset();
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace vorna
