// The time span of a chunk: where a dragged chunk may be dropped before or after it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "timeline/SegmentExportUnits.hpp"

namespace vorna {
namespace {

RecordingSegment segment(double start, std::optional<double> end) {
  return {Uuid::random(), std::nullopt, start, end, 0};
}

// A chunk may have no range at all: a span of 0.05 s still counts, while one of 0.04 s gives
// nothing, as does an empty chunk. Callers must therefore handle the missing value.
TEST(SegmentExportUnitTimeRange, FromTheFirstStartToTheLastEnd) {
  const struct {
    const char* what;
    std::vector<RecordingSegment> segments;
    double duration;
    std::optional<TimeSpan> expected;
  } cases[] = {
      {"one segment", {segment(1, 3)}, 10, TimeSpan{1, 3}},
      {"a group", {segment(1, 3), segment(3, 4.5)}, 10, TimeSpan{1, 4.5}},
      {"an open last segment ends at the duration", {segment(1, 3), segment(3, std::nullopt)}, 7, TimeSpan{1, 7}},
      {"exactly the minimum span", {segment(1, 1.05)}, 10, TimeSpan{1, 1.05}},
      {"shorter than the minimum span", {segment(1, 1.04)}, 10, std::nullopt},
      {"no segments", {}, 10, std::nullopt},
  };
  // The unit is built directly from the listed segments, so timeRange is tested apart from the
  // grouping that normally forms chunks. The duration matters only for the open end.
  for (const auto& c : cases) {
    const RecordingSegmentExportUnit unit{Uuid::random(), c.segments};
    EXPECT_EQ(unit.timeRange(c.duration), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vorna
