/*
 * Checks three helpers that segment edits rest on: finding overlapping spans, ordering actions by
 * time with a tolerance, and evaluating the composition at a time. Small tables fix the edge cases
 * by hand, then random inputs are compared with a slower, simpler way of getting the same answer.
 * The generators have fixed seeds, so the drawn times do not depend on the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "SegmentFixtures.hpp"
#include "document/SortedTimelineActions.hpp"
#include "reference/ReferenceActionEvaluation.hpp"
#include "timeline/ActionTimeOrder.hpp"
#include "timeline/IntervalOverlaps.hpp"

namespace vorna {

inline void PrintTo(const OverlapPair& p, std::ostream* os) { *os << "(" << p.first << ", " << p.second << ")"; }

namespace {

using namespace vorna::testing;

// The plain answer to compare with: two spans overlap when the later start lies strictly before
// the earlier end, which rules out touching, empty and reversed spans without special cases. Pairs
// come out by first index, then second, and the comparison with overlappingPairs depends on that
// order too.
std::vector<OverlapPair> everyPairTested(const std::vector<TimeSpan>& first, const std::vector<TimeSpan>& second) {
  std::vector<OverlapPair> pairs;
  for (std::size_t i = 0; i < first.size(); ++i)
    for (std::size_t j = 0; j < second.size(); ++j)
      if (std::max(first[i].start, second[j].start) < std::min(first[i].end, second[j].end)) pairs.push_back({i, j});
  return pairs;
}

TEST(IntervalOverlaps, FindsPairsOfPositiveOverlapOnly) {
  // The span 0-4 meets 3.5-4 but only touches 4-4.5, and 4-6 only touches 6-9. The span 2-10
  // covers three of the others, while 0-0 overlaps nothing.
  const std::vector<TimeSpan> first = {{0, 4}, {4, 6}, {5, 5}, {8, 7}, {NAN, 3}, {2, 10}};
  const std::vector<TimeSpan> second = {{3.5, 4}, {4, 4.5}, {6, 9}, {0, 0}};
  EXPECT_EQ(overlappingPairs(first, second), (std::vector<OverlapPair>{{0, 0}, {1, 1}, {5, 0}, {5, 1}, {5, 2}}))
      << "touching spans, empty, reversed and NaN spans do not overlap";
}

TEST(IntervalOverlaps, AgreesWithTestingEveryPair) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> time(0, 30);
  std::uniform_int_distribution<int> quarter(0, 40);  // whole quarters, so that ends often meet
  for (int round = 0; round < 50; ++round) {
    std::vector<TimeSpan> first;
    std::vector<TimeSpan> second;
    for (int i = 0; i < 20; ++i) {
      const double a = quarter(random) * 0.25;
      // Lengths run from -1 to 9, so empty and reversed spans occur among the ordinary ones.
      first.push_back({a, a + quarter(random) * 0.25 - 1});
      const double b = time(random);
      second.push_back({b, b + time(random) / 4});
    }
    ASSERT_EQ(overlappingPairs(first, second), everyPairTested(first, second)) << "round " << round;
  }
}

// Being within the tolerance does not carry over from pair to pair, so it cannot serve as the
// comparison of a standard sort. In the last case 7 is close to both 7.00005 and 6.99991, yet
// those two are 0.00014 apart and count as different times.
TEST(ActionTimeOrder, SortsByTimeAndKeepsInputOrderWithinTheTolerance) {
  const Uuid a = uuid("A1000000-0000-4000-8000-000000000001");
  const Uuid b = uuid("A2000000-0000-4000-8000-000000000002");
  const Uuid c = uuid("A3000000-0000-4000-8000-000000000003");
  const Uuid d = uuid("A4000000-0000-4000-8000-000000000004");
  // The actions differ only in id and time, so a mismatch can only come from the order.
  const auto at = [](const Uuid& id, double t) { return zoomAction(id, t, SourceID::source1, ZoomLevel::oneFifty); };
  struct Case {
    const char* what;
    std::vector<TimelineAction> input;
    std::vector<TimelineAction> expected;
  };
  const Case cases[] = {
      {"apart: by time", {at(a, 3), at(b, 1), at(c, 2)}, {at(b, 1), at(c, 2), at(a, 3)}},
      {"within the tolerance: input order, also when earlier in time",
       {at(a, 5.00005), at(b, 5), at(c, 1)},
       {at(c, 1), at(a, 5.00005), at(b, 5)}},
      {"exactly equal: input order", {at(b, 2), at(a, 2), at(d, 0)}, {at(d, 0), at(b, 2), at(a, 2)}},
      {"a late input within the tolerance of one but apart from another goes after both",
       {at(a, 7.00005), at(b, 6.99991), at(c, 7)},
       {at(b, 6.99991), at(a, 7.00005), at(c, 7)}},
  };
  for (const Case& c : cases) EXPECT_EQ(sortedByTimeThenInputOrder(c.input), c.expected) << c.what;
}

TEST(ActionTimeOrder, AgreesWithAStableSortWhereTimesAreApartOrEqual) {
  // Whole tenths never lie within the tolerance unless equal, so the order is the stable sort
  // by time; long shuffled lists exercise the in-place permutation.
  std::mt19937 random(3);
  // Equal draws divided by 10.0 give identical doubles, and 200 draws from 301 values make ties
  // very likely.
  std::uniform_int_distribution<int> tenth(0, 300);
  for (int round = 0; round < 20; ++round) {
    std::vector<TimelineAction> actions;
    for (int i = 0; i < 200; ++i)
      actions.push_back(zoomAction(Uuid::random(), tenth(random) / 10.0, SourceID::source2, ZoomLevel::oneFifty));
    std::vector<TimelineAction> expected = actions;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const TimelineAction& a, const TimelineAction& b) { return a.timestamp < b.timestamp; });
    ASSERT_EQ(sortedByTimeThenInputOrder(actions), expected) << "round " << round;
  }
}

// The list is left unsorted, and 300 actions share 101 possible times, so some must fall together
// and their list order matters. Mixing layout actions, which carry a whole composition, with
// changes to a single source makes a wrong order among them likely to show.
TEST(ActionTimeOrder, OneOffCompositionIsTheTimelinesComposition) {
  std::mt19937 random(9);
  std::uniform_int_distribution<int> tenth(0, 100);
  const ZoomLevel zooms[] = {ZoomLevel::oneHundred, ZoomLevel::oneFifty, ZoomLevel::twoHundred};
  TimelineProject timeline = timelineOf(10, {}, {});
  for (int i = 0; i < 300; ++i) {
    const double t = tenth(random) / 10.0;
    const ZoomLevel zoom = zooms[random() % 3];
    switch (random() % 3) {
      case 0:
        timeline.actions.push_back(zoomAction(Uuid::random(), t, SourceID::source1, zoom));
        break;
      case 1:
        timeline.actions.push_back(visibilityAction(Uuid::random(), t, SourceID::source2, random() % 2 == 0));
        break;
      default:
        timeline.actions.push_back(layoutAction(Uuid::random(), t, compositionWith(zoom, random() % 2 == 0)));
        break;
    }
  }
  // Goes from -0.1 to 10.1, so it also asks before the first possible action and past the last.
  // The times are computed just as the timestamps were, so they hit them exactly.
  for (int i = -1; i <= 101; ++i) {
    const double t = i / 10.0;
    ASSERT_EQ(SortedTimelineActions(timeline.actions).compositionUpTo(t, kBase),
              reference::compositionAt(timeline.actions, t, kBase))
        << "at " << t;
  }
}

}  // namespace
}  // namespace vorna
