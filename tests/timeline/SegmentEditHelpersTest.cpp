#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "SegmentFixtures.hpp"
#include "timeline/ActionTimeOrder.hpp"
#include "timeline/IntervalOverlaps.hpp"

namespace vorna {

inline void PrintTo(const OverlapPair& p, std::ostream* os) { *os << "(" << p.first << ", " << p.second << ")"; }

namespace {

using namespace vorna::testing;

std::vector<OverlapPair> everyPairTested(const std::vector<TimeSpan>& first, const std::vector<TimeSpan>& second) {
  std::vector<OverlapPair> pairs;
  for (std::size_t i = 0; i < first.size(); ++i)
    for (std::size_t j = 0; j < second.size(); ++j)
      if (std::max(first[i].start, second[j].start) < std::min(first[i].end, second[j].end)) pairs.push_back({i, j});
  return pairs;
}

TEST(IntervalOverlaps, FindsPairsOfPositiveOverlapOnly) {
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
      first.push_back({a, a + quarter(random) * 0.25 - 1});
      const double b = time(random);
      second.push_back({b, b + time(random) / 4});
    }
    ASSERT_EQ(overlappingPairs(first, second), everyPairTested(first, second)) << "round " << round;
  }
}

TEST(ActionTimeOrder, SortsByTimeAndKeepsInputOrderWithinTheTolerance) {
  const Uuid a = uuid("A1000000-0000-4000-8000-000000000001");
  const Uuid b = uuid("A2000000-0000-4000-8000-000000000002");
  const Uuid c = uuid("A3000000-0000-4000-8000-000000000003");
  const Uuid d = uuid("A4000000-0000-4000-8000-000000000004");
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
  };
  for (const Case& c : cases) EXPECT_EQ(sortedByTimeThenInputOrder(c.input), c.expected) << c.what;
}

}  // namespace
}  // namespace vorna
