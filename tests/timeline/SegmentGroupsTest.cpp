/*
 * Checks how segments are ordered in time, which stored groups are still valid, and how both lead
 * to the chunks offered for export. Groups hold only ids, so they can go stale as segments change:
 * pruning sorts their members into timeline order and drops groups that no longer form a run of at
 * least two neighbours. Export units are then the remaining groups and the single segments, in
 * timeline order. The segments are stored out of order so that code relying on list order fails.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SegmentFixtures.hpp"
#include "timeline/SegmentExportUnits.hpp"
#include "timeline/SegmentGroups.hpp"

namespace vorna {
namespace {

using namespace vorna::testing;

const Uuid kA = uuid("5A000000-0000-4000-8000-00000000000A");
const Uuid kB = uuid("5B000000-0000-4000-8000-00000000000B");
const Uuid kC = uuid("5C000000-0000-4000-8000-00000000000C");
const Uuid kD = uuid("5D000000-0000-4000-8000-00000000000D");
const Uuid kZ = uuid("5F000000-0000-4000-8000-00000000000F");
// Borne by no segment, it stands for a member that no longer exists.
const Uuid kMissing = uuid("EEEEEEEE-0000-4000-8000-00000000000E");
const Uuid kG1 = uuid("61000000-0000-4000-8000-000000000001");
const Uuid kG2 = uuid("62000000-0000-4000-8000-000000000002");

// Stored out of time order on purpose: timeline order is A, B, C, D.
std::vector<RecordingSegment> fourSegments() {
  return {segmentOf(kC, 6, 9.0), segmentOf(kA, 0, 4.0), segmentOf(kD, 9, std::nullopt), segmentOf(kB, 4, 6.0)};
}

TEST(SegmentTimelineOrder, SortsByStartKeepingListOrderForEqualStarts) {
  std::vector<RecordingSegment> segments = fourSegments();
  segments.push_back(segmentOf(kZ, 4, 4.0));  // starts with B, listed after it
  // The result holds positions in the stored list, not ids: A is at 1, B at 3, the added segment
  // at 4, C at 0 and D at 2. B and the added segment both start at 4, so the one listed first
  // comes first.
  EXPECT_EQ(timelineOrder(segments), (std::vector<std::size_t>{1, 3, 4, 0, 2}));
}

// Groups are handled in list order, and only one that is kept claims its segments. When the first
// group keeps A and B, the second loses B and lives on as C and D. When the first is dropped for
// joining A and C, C is still free for the second.
TEST(SegmentGroupPruning, KeepsRunsOfNeighboursAndDropsTheRest) {
  struct Case {
    const char* what;
    std::vector<RecordingSegmentGroup> groups;
    std::vector<RecordingSegmentGroup> remapped;    // remappedSegmentGroups
    std::vector<RecordingSegmentGroup> normalized;  // normalizedSegmentGroups
  };
  const Case cases[] = {
      {"listed out of order: sorted into timeline order", {{kG1, {kC, kB}}}, {{kG1, {kB, kC}}}, {{kG1, {kB, kC}}}},
      {"ids of no segment drop out", {{kG1, {kMissing, kB, kC}}}, {{kG1, {kB, kC}}}, {{kG1, {kB, kC}}}},
      {"neighbours only in order count, gaps do not", {{kG1, {kC, kD}}}, {{kG1, {kC, kD}}}, {{kG1, {kC, kD}}}},
      {"not neighbours: the whole group goes", {{kG1, {kA, kC}}}, {}, {}},
      {"one segment left: the group goes", {{kG1, {kA, kMissing}}}, {}, {}},
      {"the earlier group claims a shared segment",
       {{kG1, {kA, kB}}, {kG2, {kB, kC, kD}}},
       {{kG1, {kA, kB}}, {kG2, {kC, kD}}},
       {{kG1, {kA, kB}}, {kG2, {kC, kD}}}},
      {"a dropped group claims nothing", {{kG1, {kA, kC}}, {kG2, {kC, kD}}}, {{kG2, {kC, kD}}}, {{kG2, {kC, kD}}}},
      {"a repeated id drops the group when remapping but counts once when normalising",
       {{kG1, {kB, kC, kB}}},
       {},
       {{kG1, {kB, kC}}}},
  };
  // Both functions get the same input, and they differ only for a repeated id: B, C, B is dropped
  // by remapping but becomes B, C when normalising.
  for (const Case& c : cases) {
    TimelineProject timeline = timelineOf(12, fourSegments(), {});
    timeline.segmentGroups = c.groups;
    EXPECT_EQ(remappedSegmentGroups(c.groups, timeline.segments), c.remapped) << c.what;
    EXPECT_EQ(normalizedSegmentGroups(timeline), c.normalized) << c.what;
  }
}

std::vector<std::vector<Uuid>> unitSegmentIDs(const std::vector<RecordingSegmentExportUnit>& units) {
  std::vector<std::vector<Uuid>> result;
  for (const RecordingSegmentExportUnit& unit : units) result.push_back(segmentIDs(unit.segments));
  return result;
}

std::vector<Uuid> unitIDs(const std::vector<RecordingSegmentExportUnit>& units) {
  std::vector<Uuid> result;
  for (const RecordingSegmentExportUnit& unit : units) result.push_back(unit.id);
  return result;
}

// The group lists C before B, yet its unit holds B, C and stands between A and D, where B starts.
// A unit made from a group bears the group's id, and a single one bears its segment's id.
TEST(SegmentExportUnits, AGroupStandsAtItsFirstSegmentAndSinglesBearTheirOwnIDs) {
  TimelineProject timeline = timelineOf(12, fourSegments(), {});
  timeline.segmentGroups = {{kG1, {kC, kB}}};
  const std::vector<RecordingSegmentExportUnit> units = segmentExportUnits(timeline);
  EXPECT_EQ(unitIDs(units), (std::vector<Uuid>{kA, kG1, kD}));
  EXPECT_EQ(unitSegmentIDs(units), (std::vector<std::vector<Uuid>>{{kA}, {kB, kC}, {kD}}));
  // The units carry the segments themselves, the open one still open.
  EXPECT_EQ(units[2].segments.front(), segmentOf(kD, 9, std::nullopt));
}

TEST(SegmentExportUnits, SegmentsWithoutLengthAreNoChunk) {
  struct Case {
    const char* what;
    std::vector<RecordingSegment> segments;
    std::vector<RecordingSegmentGroup> groups;
    std::vector<std::vector<Uuid>> units;
  };
  // Members without length leave their group before it is judged. A group of two is then down to
  // B, which appears under its own id as a single chunk, while the group of three keeps A and B
  // together although the empty segment stood between them.
  const Case cases[] = {
      {"a take paused before its first tick",
       {segmentOf(kA, 0, 4.0), segmentOf(kZ, 4, 4.0), segmentOf(kB, 4, 6.0)},
       {},
       {{kA}, {kB}}},
      {"a reversed segment", {segmentOf(kA, 0, 4.0), segmentOf(kZ, 5, 4.5)}, {}, {{kA}}},
      {"an open segment starting at the duration", {segmentOf(kA, 0, 4.0), segmentOf(kZ, 6, std::nullopt)}, {}, {{kA}}},
      {"an open segment before the duration is a chunk",
       {segmentOf(kA, 0, 4.0), segmentOf(kB, 5, std::nullopt)},
       {},
       {{kA}, {kB}}},
      {"a very short segment is still a chunk", {segmentOf(kA, 0, 0.01)}, {}, {{kA}}},
      {"a group of two whose other segment has no length: the rest is a chunk of its own",
       {segmentOf(kA, 0, 4.0), segmentOf(kZ, 4, 4.0), segmentOf(kB, 4, 6.0)},
       {{kG1, {kZ, kB}}},
       {{kA}, {kB}}},
      {"a group of three keeps its two segments with length",
       {segmentOf(kA, 0, 4.0), segmentOf(kZ, 4, 4.0), segmentOf(kB, 4, 6.0)},
       {{kG1, {kA, kZ, kB}}},
       {{kA, kB}}},
  };
  for (const Case& c : cases) {
    TimelineProject timeline = timelineOf(6, c.segments, {});
    timeline.segmentGroups = c.groups;
    EXPECT_EQ(unitSegmentIDs(segmentExportUnits(timeline)), c.units) << c.what;
  }
}

}  // namespace
}  // namespace vorna
