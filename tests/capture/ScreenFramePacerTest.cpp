// The pace of a screen stream fed at its source's own pace: one frame for every slot whatever
// the source sends, each stamped with its slot's time (exactly whole intervals after the
// origin, none skipped or doubled), the last picture again over a still screen, and every new
// picture stamped within half an interval of its arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "capture/ScreenFramePacer.hpp"

namespace vorna {
namespace {

struct Frame {
  std::int64_t timestamp;
  int picture;  // the index of the arrival it shows
};

struct HeldUp {
  std::int64_t from;
  std::int64_t to;
};

// When the thread runs something due at `t`.
std::int64_t runsAt(std::int64_t t, const std::vector<HeldUp>& heldUp) {
  for (const HeldUp& h : heldUp) {
    if (t >= h.from && t < h.to) return h.to;
  }
  return t;
}

// Runs a pacer as a stream's thread does: a timer at each slot's close hands out the slots
// due, and each arriving picture first hands out the slots closed before it. Nothing runs
// while the thread is held up: what fell due then runs at its end. The pictures arriving are
// numbered in order.
std::vector<Frame> run(std::int64_t interval, std::optional<std::int64_t> origin,
                       const std::vector<std::int64_t>& arrivals, std::int64_t until, std::vector<HeldUp> heldUp = {}) {
  ScreenFramePacer pacer(interval, origin);
  std::vector<Frame> frames;
  std::optional<int> waiting;
  std::optional<int> last;
  const auto handOut = [&](std::int64_t now) {
    for (const ScreenFramePacer::Delivery& slot : pacer.due(now)) {
      if (slot.newPicture) last = std::exchange(waiting, std::nullopt);
      ASSERT_TRUE(last);
      frames.push_back({slot.timestamp, *last});
    }
  };
  std::size_t next = 0;
  while (true) {
    const std::int64_t timer = pacer.nextClose().value_or(LLONG_MAX);
    const std::int64_t arrival = next < arrivals.size() ? arrivals[next] : LLONG_MAX;
    if (std::min(timer, arrival) >= until) break;
    if (timer <= arrival) {
      handOut(runsAt(timer, heldUp));
      continue;
    }
    const std::int64_t now = runsAt(arrival, heldUp);
    handOut(now);
    waiting = static_cast<int>(next++);
    pacer.pictureArrived(now);
  }
  return frames;
}

std::vector<std::int64_t> every(std::int64_t period, std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> times;
  for (std::int64_t t = from; t < to; t += period) times.push_back(t);
  return times;
}

constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t k30 = kSecond / 30;
constexpr std::int64_t k15 = kSecond / 15;

TEST(ScreenFramePacerTest, EveryFrameIsStampedAWholeIntervalAfterTheOneBeforeWhateverTheSourcesPace) {
  // 30 a second with a pause of a quarter second after every half second.
  std::vector<std::int64_t> bursty;
  for (std::int64_t start = 0; start < 2 * kSecond; start += 750'000) {
    for (std::int64_t t : every(k30, start, start + 500'000)) bursty.push_back(t);
  }
  // 30 a second, each up to a tenth of an interval late or early.
  std::vector<std::int64_t> jittery;
  for (std::int64_t i = 0; i < 60; ++i) jittery.push_back(10'000 + i * k30 + (i % 3 - 1) * (k30 / 10));
  // Bursts of pictures 2 ms apart, faster than any rate.
  std::vector<std::int64_t> bursts;
  for (std::int64_t start = 0; start < 2 * kSecond; start += 300'000) {
    for (std::int64_t t : every(2'000, start, start + 40'000)) bursts.push_back(t);
  }
  const std::int64_t takeStart = -250'000;  // the stream's first picture comes after the take started

  struct Case {
    const char* what;
    std::int64_t interval;
    std::optional<std::int64_t> origin;
    std::vector<std::int64_t> arrivals;
    std::vector<HeldUp> heldUp;
  };
  const Case cases[] = {
      {"a still screen: one picture, then the same again", k30, std::nullopt, {0}, {}},
      {"a still screen, slots from the take's start", k30, takeStart, {0}, {}},
      {"60 a second under 30 a second", k30, std::nullopt, every(kSecond / 60, 0, 2 * kSecond), {}},
      {"bursts faster than the rate", k30, takeStart, bursts, {}},
      {"a slow source: 7 a second", k30, takeStart, every(kSecond / 7, 0, 2 * kSecond), {}},
      {"30 a second with jitter, at 30 a second", k30, std::nullopt, jittery, {}},
      {"30 a second with pauses, under 15 a second", k15, std::nullopt, bursty, {}},
      {"the thread held up for three intervals",
       k30,
       takeStart,
       every(k30, 0, 2 * kSecond),
       {{10 * k30 + 1000, 13 * k30 + 1000}}},
      {"the thread held up over a still screen and a change",
       k30,
       std::nullopt,
       {0, 500'000, 900'000},
       {{480'000, 600'000}, {1'200'000, 1'700'000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Frame> frames = run(c.interval, c.origin, c.arrivals, 2 * kSecond, c.heldUp);
    ASSERT_FALSE(frames.empty());
    const std::int64_t origin = c.origin.value_or(c.arrivals.front());
    // On the origin's intervals, from the first picture's slot on, none skipped or doubled.
    EXPECT_EQ((frames.front().timestamp - origin) % c.interval, 0);
    EXPECT_LE(std::abs(frames.front().timestamp - c.arrivals.front()), c.interval / 2);
    for (std::size_t k = 1; k < frames.size(); ++k) {
      ASSERT_EQ(frames[k].timestamp - frames[k - 1].timestamp, c.interval) << "frame " << k;
    }
    // As many as fit until the end, give or take the slot still open.
    EXPECT_NEAR(static_cast<double>(frames.back().timestamp), static_cast<double>(2 * kSecond),
                1.5 * static_cast<double>(c.interval));
    // Every picture shown carries a time within half an interval of its arrival (while the
    // thread keeps time), and the newest picture is never lost.
    for (std::size_t k = 0; k < frames.size(); ++k) {
      if (k > 0 && frames[k].picture == frames[k - 1].picture) continue;
      const bool heldUp = std::any_of(c.heldUp.begin(), c.heldUp.end(), [&](const HeldUp& h) {
        return frames[k].timestamp >= h.from - c.interval && frames[k].timestamp <= h.to + c.interval;
      });
      if (heldUp) continue;
      const std::int64_t arrival = c.arrivals[static_cast<std::size_t>(frames[k].picture)];
      EXPECT_LE(std::abs(frames[k].timestamp - arrival), c.interval / 2) << "picture " << frames[k].picture;
    }
    int newest = -1;
    for (std::size_t i = 0; i < c.arrivals.size(); ++i) {
      if (runsAt(c.arrivals[i], c.heldUp) <= frames.back().timestamp + c.interval / 2) newest = static_cast<int>(i);
    }
    EXPECT_EQ(frames.back().picture, newest);
  }
}

TEST(ScreenFramePacerTest, ASourceFasterThanTheCapGivesOneFramePerSlotAfterEveryPause) {
  // 30 a second in bursts of half a second with pauses, under 15 a second: a frame let through
  // at once after each pause would give more frames than the take's slots.
  std::vector<std::int64_t> bursty;
  for (std::int64_t start = 0; start < 2 * kSecond; start += 750'000) {
    for (std::int64_t t : every(k30, start, start + 500'000)) bursty.push_back(t);
  }
  const std::vector<Frame> frames = run(k15, std::nullopt, bursty, 2 * kSecond + 1);
  EXPECT_EQ(frames.size(), 30U);
  std::size_t newPictures = 0;
  for (std::size_t k = 0; k < frames.size(); ++k) newPictures += k == 0 || frames[k].picture != frames[k - 1].picture;
  EXPECT_LE(newPictures, 26U);  // at most one for each of the slots while pictures come
}

TEST(ScreenFramePacerTest, AHeldUpThreadFillsTheSlotsItMissedWithTheLastPicture) {
  // 30 a second at 30 a second, held up for three intervals and a bit: the missed slots come
  // at once when the thread runs again, with the last picture before the hold-up and then the
  // one waiting, each with its own slot's time.
  ScreenFramePacer pacer(k30, 0);
  pacer.pictureArrived(0);
  ASSERT_EQ(pacer.due(k30 / 2), (std::vector<ScreenFramePacer::Delivery>{{0, true}}));
  pacer.pictureArrived(k30 / 2 + 100);  // waits for slot 1, then the thread is held up
  const auto resumed = pacer.due(4 * k30 + k30 / 2 + 50);
  const std::vector<ScreenFramePacer::Delivery> expected = {
      {k30, true}, {2 * k30, false}, {3 * k30, false}, {4 * k30, false}};
  EXPECT_EQ(resumed, expected);
  EXPECT_EQ(pacer.nextClose(), 5 * k30 + k30 / 2);
  EXPECT_TRUE(pacer.due(5 * k30).empty());
}

}  // namespace
}  // namespace vorna
