// The paced writer's interval rule on its own: picture times in, the frames written at each
// interval out, with no encoder and no clock.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "capture/PacedIntervals.hpp"

namespace vorna {
namespace {

constexpr std::int64_t kInterval = 1'000;
constexpr auto kRepeats = PacedIntervals::kRepeatsInARow;
constexpr auto kBudget = PacedIntervals::kFinishBudgetMicroseconds;
using Verdict = PacedIntervals::Verdict;
using Repeats = PacedIntervals::Repeats;
using Now = PacedIntervals::Now;

const Now kRunning{0, std::nullopt};

Repeats none(std::int64_t at) { return {at, at}; }

// A rule that has written its first picture at interval 0 and a second at `slot`.
PacedIntervals writtenAt(std::int64_t slot) {
  PacedIntervals paced(kInterval, 0);
  EXPECT_EQ(paced.take(0, false, false, kRunning).verdict, Verdict::write);
  if (slot > 0) {
    EXPECT_EQ(paced.take(slot * kInterval, false, false, kRunning).slot, slot);
  }
  return paced;
}

// A new picture after intervals that got none: the last of them repeat the picture before while
// the writer keeps up; behind its source, or once the take has stopped, they are merged.
TEST(PacedIntervals, TheIntervalsBeforeANewPictureRepeatTheLastOneOrAreMerged) {
  struct Case {
    const char* what;
    std::int64_t at;  // the new picture's time, in intervals
    bool behind;
    std::optional<std::int64_t> stop;
    Repeats repeats;
    std::int64_t merged;
  };
  for (const Case& c : {
           Case{"the next interval: nothing to close", 1, false, std::nullopt, none(1), 0},
           Case{"one missed: repeated", 2, false, std::nullopt, {1, 2}, 0},
           Case{"five missed: the last two repeated", 6, false, std::nullopt, {4, 6}, 3},
           Case{"behind its source: all merged", 6, true, std::nullopt, none(6), 5},
           Case{"the take stopped: all merged", 6, false, 20'000, none(6), 5},
       }) {
    SCOPED_TRACE(c.what);
    PacedIntervals paced = writtenAt(0);
    const PacedIntervals::Decision decision = paced.take(c.at * kInterval + 100, false, c.behind, {0, c.stop});
    EXPECT_EQ(decision, (PacedIntervals::Decision{Verdict::write, c.repeats, c.at}));
    EXPECT_EQ(paced.next(), c.at + 1);
    EXPECT_EQ(paced.counts(), (PacedIntervalCounts{c.at + 1, c.repeats.to - c.repeats.repeatFrom, c.merged, 0}));
  }
}

// A picture takes the interval nearest its time, or the next one when that is taken; one that
// would need a later one still is refused, and so is one whose interval begins at the stop.
TEST(PacedIntervals, APictureTakesItsOwnIntervalOrTheNextAndNeverALaterOne) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> times;  // after a first picture at 0
    std::optional<std::int64_t> stop;
    std::vector<Verdict> verdicts;
    std::vector<std::int64_t> slots;  // of the pictures written
  };
  for (const Case& c : {
           Case{"on time",
                {1'000, 2'000, 3'000},
                std::nullopt,
                {Verdict::write, Verdict::write, Verdict::write},
                {1, 2, 3}},
           Case{"just under half an interval late keeps its own", {1'499}, std::nullopt, {Verdict::write}, {1}},
           Case{"half an interval late takes the next", {1'500}, std::nullopt, {Verdict::write}, {2}},
           Case{"two near one interval: the second takes the next",
                {1'900, 2'200},
                std::nullopt,
                {Verdict::write, Verdict::write},
                {2, 3}},
           Case{"three near one interval: the third is refused",
                {1'900, 2'000, 2'200},
                std::nullopt,
                {Verdict::write, Verdict::write, Verdict::refused},
                {2, 3}},
           Case{"the stop inside an interval: its interval is the last",
                {1'000, 2'000, 3'100},
                2'500,
                {Verdict::write, Verdict::write, Verdict::refusedAfterStop},
                {1, 2}},
           Case{"a late one pushed to the stop's interval",
                {1'000, 1'200},
                2'000,
                {Verdict::write, Verdict::refusedAfterStop},
                {1}},
       }) {
    SCOPED_TRACE(c.what);
    PacedIntervals paced = writtenAt(0);
    std::vector<Verdict> verdicts;
    std::vector<std::int64_t> slots;
    for (const std::int64_t time : c.times) {
      const PacedIntervals::Decision decision = paced.take(time, false, true, {time, c.stop});
      verdicts.push_back(decision.verdict);
      if (decision.verdict == Verdict::write) slots.push_back(decision.slot);
    }
    EXPECT_EQ(verdicts, c.verdicts);
    EXPECT_EQ(slots, c.slots);
  }
}

// A mark that the picture stood still: its interval repeats the last picture (those before it
// merged when more frames wait) and counts as unchanged; a mark for an interval accounted for
// counts as unchanged with no frame; one for an interval that begins at or after the stop says
// nothing.
TEST(PacedIntervals, AStillMarkRepeatsTheLastPictureAtItsIntervalAndCountsAsUnchanged) {
  struct Case {
    const char* what;
    std::int64_t at;  // the mark's time, after a picture written at interval 2
    bool behind;
    std::optional<std::int64_t> stop;
    Verdict verdict;
    Repeats repeats;
    PacedIntervalCounts counts;
  };
  for (const Case& c : {
           Case{"its own interval", 3'000, false, std::nullopt, Verdict::unchanged, {3, 4}, {4, 2, 0, 1}},
           Case{"three intervals on: the last two repeat",
                5'000,
                false,
                std::nullopt,
                Verdict::unchanged,
                {4, 6},
                {6, 3, 1, 1}},
           Case{"behind: merged", 5'000, true, std::nullopt, Verdict::unchanged, none(6), {6, 1, 3, 1}},
           Case{"an interval accounted for", 2'000, false, std::nullopt, Verdict::unchanged, none(3), {3, 1, 0, 1}},
           Case{"an interval after the stop", 4'000, false, 3'500, Verdict::ignored, none(3), {3, 1, 0, 0}},
       }) {
    SCOPED_TRACE(c.what);
    PacedIntervals paced = writtenAt(2);
    const PacedIntervals::Decision decision = paced.take(c.at, true, c.behind, {c.at, c.stop});
    EXPECT_EQ(decision.verdict, c.verdict);
    EXPECT_EQ(decision.repeats, c.repeats);
    EXPECT_EQ(paced.counts(), c.counts);
  }
}

// The first picture shows from the file's start: whenever it came, it is written at interval 0,
// and the intervals before its own time count as unchanged, merged into it.
TEST(PacedIntervals, TheFirstPictureIsWrittenAtTheStartAndTheIntervalsBeforeItsOwnAreUnchanged) {
  PacedIntervals paced(kInterval, 12'300);
  EXPECT_FALSE(paced.overdue(50'000, std::nullopt)) << "nothing is overdue before a picture";
  const PacedIntervals::Decision first = paced.take(0, false, false, {12'400, std::nullopt});
  EXPECT_EQ(first, (PacedIntervals::Decision{Verdict::write, none(0), 0}));
  EXPECT_EQ(paced.counts(), (PacedIntervalCounts{1, 0, 0, 12}));
  // Its own time has gone long ago: the intervals up to it are overdue at once.
  EXPECT_EQ(paced.overdue(12'400, std::nullopt), 11);
  EXPECT_EQ(paced.closeOverdue(11, {12'400, std::nullopt}), (Repeats{10, 12}));
  EXPECT_EQ(paced.counts(), (PacedIntervalCounts{12, 2, 9, 12}));
}

// With no frame waiting, an interval whose picture has not come an interval after its time is
// closed with the last picture; never one that begins at or after the stop, whatever the clock
// says: a clock that jumps back closes nothing, one that jumps ahead closes up to the stop.
TEST(PacedIntervals, AnIntervalIsOverdueAnIntervalAfterItsTimeAndNeverFromTheStopOn) {
  struct Case {
    const char* what;
    std::int64_t now;
    std::optional<std::int64_t> stop;
    std::optional<std::int64_t> overdue;
    std::int64_t wait;  // before asking again, in microseconds
  };
  for (const Case& c : {
           Case{"the next interval's time not gone by an interval", 3'900, std::nullopt, std::nullopt, 1'100},
           Case{"the next interval overdue", 4'000, std::nullopt, 3, 1'000},
           Case{"three overdue", 6'200, std::nullopt, 5, 1'000},
           Case{"the clock jumped back before the file's start", -5'000'000, std::nullopt, std::nullopt, 10'000},
           Case{"the clock jumped far ahead", 90'000'000, std::nullopt, 89'999, 1'000},
           Case{"far ahead, the take stopped inside interval 7", 90'000'000, 7'100, 7, 1'000},
           Case{"the take stopped inside the next interval: that one still", 90'000'000, 3'100, 3, 1'000},
           Case{"the take stopped at the next interval's time", 90'000'000, 3'000, std::nullopt, 1'000},
       }) {
    SCOPED_TRACE(c.what);
    const PacedIntervals paced = writtenAt(2);
    EXPECT_EQ(paced.overdue(c.now, c.stop), c.overdue);
    EXPECT_EQ(paced.waitAfter(c.now), c.wait);
  }
}

// Once the take has stopped, a picture whose encode (as long as the last one took) would end
// past the budget is left out, and so is every one after it however the clock then stands; the
// file then ends with one repeat at the stop's own interval, the others merged.
TEST(PacedIntervals, PastTheFinishsBudgetPicturesAreLeftOutAndOnlyTheStopsIntervalRepeats) {
  constexpr std::int64_t kStop = 20'000;
  struct Case {
    const char* what;
    std::int64_t now;  // when the pictures after the first are taken
    std::int64_t cost;
    std::int64_t written;  // of the pictures at intervals 0, 2, 4, 6
    Repeats finish;
  };
  for (const Case& c : {
           Case{"before the stop", 10'000, 100'000, 4, {18, 20}},
           Case{"within the budget", kStop + 300'000, 100'000, 4, {18, 20}},
           Case{"the encode would end past it", kStop + 450'000, 100'000, 1, {19, 20}},
           Case{"past it", kStop + 2'000'000, 0, 1, {19, 20}},
       }) {
    SCOPED_TRACE(c.what);
    PacedIntervals paced(kInterval, 0);
    const Now now{c.now, c.now < kStop ? std::nullopt : std::optional<std::int64_t>(kStop)};
    EXPECT_EQ(paced.take(0, false, true, now).verdict, Verdict::write) << "the first is always written";
    paced.encoded(c.cost);
    std::int64_t written = 1;
    for (const std::int64_t slot : {2, 4, 6}) {
      const PacedIntervals::Decision decision = paced.take(slot * kInterval, false, true, now);
      written += decision.verdict == Verdict::write ? 1 : 0;
      if (decision.verdict != Verdict::write) {
        EXPECT_EQ(decision.verdict, Verdict::leftOutAtFinish);
      }
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(paced.outOfTime(), c.written == 1);
    // The clock read back before the stop changes nothing once the budget is spent.
    if (paced.outOfTime()) {
      EXPECT_EQ(paced.take(8'000, false, false, {0, kStop}).verdict, Verdict::leftOutAtFinish);
    }
    // The stop lies at interval 20: at the finish the intervals up to it are closed.
    EXPECT_EQ(paced.finish({c.now, kStop}), c.finish);
    EXPECT_EQ(paced.counts().intervals, 20);
    EXPECT_EQ(written + paced.counts().repeatedFrames + paced.counts().mergedIntervals, 20);
  }
}

// The finish closes the intervals up to the stop, a stop inside an interval counting that
// interval in; while the take runs it closes nothing.
TEST(PacedIntervals, TheFinishClosesTheIntervalsThatBeginBeforeTheStop) {
  struct Case {
    const char* what;
    std::optional<std::int64_t> stop;
    Repeats repeats;
  };
  for (const Case& c : {
           Case{"the take runs", std::nullopt, none(3)},
           Case{"the stop on an interval's time", 9'000, {7, 9}},
           Case{"the stop inside an interval", 8'001, {7, 9}},
           Case{"the stop before the last picture's interval ends", 2'500, none(3)},
       }) {
    SCOPED_TRACE(c.what);
    PacedIntervals paced = writtenAt(2);
    EXPECT_EQ(paced.finish({0, c.stop}), c.repeats);
    EXPECT_EQ(paced.next(), c.repeats.to);
  }
}

}  // namespace
}  // namespace vorna
