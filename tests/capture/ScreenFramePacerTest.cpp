// The pace of a screen stream fed at its source's own pace: one frame per interval whatever
// the source sends, the last picture again over a still screen, and no frame let through at
// once after a pause or a held-up thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "capture/ScreenFramePacer.hpp"

namespace vorna {
namespace {

enum class Delivery { atOnce, afterWaiting, repeated };

struct Delivered {
  std::int64_t at;
  Delivery how;
};

// Runs a pacer as a stream's thread does: each picture arriving (at `arrivals`) goes at once
// or waits for its turn (a newer one replacing it); a timer delivers the waiting picture, or
// the last one again. Nothing runs between `heldUpFrom` and `heldUpTo` (the thread held up):
// what fell due then runs at `heldUpTo`.
std::vector<Delivered> run(std::int64_t interval, const std::vector<std::int64_t>& arrivals, std::int64_t until,
                           std::int64_t heldUpFrom = -1, std::int64_t heldUpTo = -1) {
  ScreenFramePacer pacer(interval);
  std::vector<Delivered> delivered;
  bool waiting = false;
  std::size_t next = 0;
  const auto runsAt = [&](std::int64_t t) { return t >= heldUpFrom && t < heldUpTo ? heldUpTo : t; };
  while (true) {
    std::int64_t timer = INT64_MAX;  // none before the first delivery
    if (waiting) {
      timer = pacer.heldPictureDue().value_or(INT64_MAX);
    } else if (!delivered.empty()) {
      timer = pacer.repeatDue().value_or(INT64_MAX);
    }
    const std::int64_t arrival = next < arrivals.size() ? arrivals[next] : until;
    if (timer <= arrival) {
      const std::int64_t now = runsAt(timer);
      if (now >= until) break;
      pacer.delivered(now);
      delivered.push_back({now, waiting ? Delivery::afterWaiting : Delivery::repeated});
      waiting = false;
      continue;
    }
    if (next >= arrivals.size()) break;
    ++next;
    const std::int64_t now = runsAt(arrival);
    if (now >= until) break;
    if (pacer.mayDeliver(now)) {
      pacer.delivered(now);
      delivered.push_back({now, Delivery::atOnce});
      waiting = false;
    } else {
      waiting = true;
    }
  }
  return delivered;
}

std::vector<std::int64_t> every(std::int64_t period, std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> times;
  for (std::int64_t t = from; t < to; t += period) times.push_back(t);
  return times;
}

std::int64_t shortestSpacing(const std::vector<Delivered>& delivered) {
  std::int64_t shortest = INT64_MAX;
  for (std::size_t i = 1; i < delivered.size(); ++i)
    shortest = std::min(shortest, delivered[i].at - delivered[i - 1].at);
  return shortest;
}

std::size_t countOf(const std::vector<Delivered>& delivered, Delivery how) {
  return static_cast<std::size_t>(
      std::count_if(delivered.begin(), delivered.end(), [how](const Delivered& d) { return d.how == how; }));
}

constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t k30 = kSecond / 30;
constexpr std::int64_t k15 = kSecond / 15;

TEST(ScreenFramePacerTest, OneFrameForEachIntervalWhateverTheSourcesPace) {
  // 30 a second with a pause of a quarter second after every half second.
  std::vector<std::int64_t> bursty;
  for (std::int64_t start = 0; start < 2 * kSecond; start += 750'000) {
    for (std::int64_t t : every(k30, start, start + 500'000)) bursty.push_back(t);
  }
  // 30 a second, each up to a tenth of an interval late or early.
  std::vector<std::int64_t> jittery;
  for (std::int64_t i = 0; i < 60; ++i) jittery.push_back(i * k30 + (i % 3 - 1) * (k30 / 10));

  struct Case {
    const char* what;
    std::int64_t interval;
    std::vector<std::int64_t> arrivals;
    std::size_t expected;  // frames in two seconds
    std::size_t repeated;
  };
  const Case cases[] = {
      {"a still screen: one picture, then the same again", k30, {0}, 60, 59},
      {"30 a second with pauses, under 15 a second", k15, bursty, 30, 4},
      {"60 a second under 30 a second", k30, every(kSecond / 60, 0, 2 * kSecond), 60, 0},
      {"30 a second with jitter, at 30 a second", k30, jittery, 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto delivered = run(c.interval, c.arrivals, 2 * kSecond);
    EXPECT_NEAR(static_cast<double>(delivered.size()), static_cast<double>(c.expected), 1.0);
    EXPECT_NEAR(static_cast<double>(countOf(delivered, Delivery::repeated)), static_cast<double>(c.repeated), 2.0);
    EXPECT_GE(shortestSpacing(delivered), c.interval / 2);
  }
}

TEST(ScreenFramePacerTest, APictureThatComesTooSoonWaitsForItsTurnAndIsNotLost) {
  // Under 15 a second, pictures 10 ms after each delivered one wait; the last of a change is
  // shown, not lost, though nothing comes after it.
  const auto delivered = run(k15, {0, 10'000, 20'000}, k15 * 3);
  ASSERT_GE(delivered.size(), 2U);
  EXPECT_EQ(delivered[0].how, Delivery::atOnce);
  EXPECT_EQ(delivered[1].how, Delivery::afterWaiting);
  EXPECT_EQ(delivered[1].at, k15 - k15 / 4);
}

TEST(ScreenFramePacerTest, AThreadHeldUpMakesNothingUpAfterwards) {
  // Held up for three intervals under a 30-a-second source at 30 a second: one frame when it
  // runs again, the next a whole slot later, never a burst to catch up.
  const std::int64_t from = 10 * k30 + 1000;
  const std::int64_t to = from + 3 * k30;
  const auto delivered = run(k30, every(k30, 0, 2 * kSecond), 2 * kSecond, from, to);
  const auto resumed = std::find_if(delivered.begin(), delivered.end(), [&](const Delivered& d) { return d.at >= to; });
  ASSERT_NE(resumed, delivered.end());
  ASSERT_NE(resumed + 1, delivered.end());
  EXPECT_EQ(resumed->at, to);
  EXPECT_GE((resumed + 1)->at - resumed->at, k30 * 3 / 4);
  EXPECT_GE(shortestSpacing(delivered), k30 / 2);
}

}  // namespace
}  // namespace vorna
