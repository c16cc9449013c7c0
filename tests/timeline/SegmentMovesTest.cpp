#include <gtest/gtest.h>

#include <vector>

#include "SegmentFixtures.hpp"
#include "timeline/SegmentMoves.hpp"

namespace vorna {
namespace {

using namespace vorna::testing;

const Uuid kA = uuid("5A000000-0000-4000-8000-00000000000A");
const Uuid kB = uuid("5B000000-0000-4000-8000-00000000000B");
const Uuid kC = uuid("5C000000-0000-4000-8000-00000000000C");
const Uuid kD = uuid("5D000000-0000-4000-8000-00000000000D");
const Uuid kZ = uuid("5F000000-0000-4000-8000-00000000000F");
const Uuid kMissing = uuid("EEEEEEEE-0000-4000-8000-00000000000E");
const Uuid kGroup = uuid("61000000-0000-4000-8000-000000000001");
const Uuid kZoomInA = uuid("A1000000-0000-4000-8000-000000000001");
const Uuid kZoomInB = uuid("A2000000-0000-4000-8000-000000000002");
const Uuid kHideAtC = uuid("A3000000-0000-4000-8000-000000000003");
const Uuid kZoomInGap = uuid("A4000000-0000-4000-8000-000000000004");
const Uuid kZoomInD = uuid("A5000000-0000-4000-8000-000000000005");
const Uuid kMarkA = uuid("C1000000-0000-4000-8000-000000000001");
const Uuid kMarkC = uuid("C2000000-0000-4000-8000-000000000002");
const Uuid kMarkGap = uuid("C3000000-0000-4000-8000-000000000003");
const Uuid kMarkD = uuid("C4000000-0000-4000-8000-000000000004");
const Uuid kVolA = uuid("B1000000-0000-4000-8000-000000000001");
const Uuid kVolBC = uuid("B2000000-0000-4000-8000-000000000002");
const Uuid kVolD = uuid("B3000000-0000-4000-8000-000000000003");
const Uuid kShapeAB = uuid("D1000000-0000-4000-8000-000000000001");
const Uuid kShapeLinked = uuid("D2000000-0000-4000-8000-000000000002");
const Uuid kShapeGap = uuid("D3000000-0000-4000-8000-000000000003");

// Twenty seconds with three chunks: A (0-4); the group of B (4-6) and C (6-10); a gap; D
// (12, still open, so it ends at 20). Every collection has items inside segments, on a
// segment's start and in the gap.
TimelineProject fourSegments() {
  TimelineProject t = timelineOf(
      20, {segmentOf(kA, 0, 4.0), segmentOf(kB, 4, 6.0, 1.5), segmentOf(kC, 6, 10.0), segmentOf(kD, 12, std::nullopt)},
      {zoomAction(kZoomInA, 1, SourceID::source1, ZoomLevel::oneTwentyFive),
       zoomAction(kZoomInB, 5, SourceID::source1, ZoomLevel::oneFifty),
       visibilityAction(kHideAtC, 6, SourceID::source2, false),
       zoomAction(kZoomInGap, 11, SourceID::source2, ZoomLevel::oneSeventyFive),
       zoomAction(kZoomInD, 13, SourceID::source1, ZoomLevel::twoHundred)});
  t.segmentGroups = {{kGroup, {kB, kC}}};
  t.highlights = {{kMarkA, 2}, {kMarkC, 7}, {kMarkGap, 11}, {kMarkD, 19}};
  t.audioVolumeBlocks = {{kVolA, kA, 1, 3, 50}, {kVolBC, kB, 5, 8, 150}, {kVolD, kD, 14, 16, 250}};
  t.shapeClips = {shapeOf(kShapeAB, 3, 5), linkedShapeOf(kShapeLinked, 15, 15), shapeOf(kShapeGap, 10.5, 11.5)};
  return t;
}

struct Placed {
  Uuid id;
  double start;
  double end;
  friend bool operator==(const Placed&, const Placed&) = default;
};
void PrintTo(const Placed& p, std::ostream* os) {
  *os << "{" << shortID(p.id) << " " << p.start << "-" << p.end << "}";
}

std::vector<Placed> placed(const std::vector<RecordingSegment>& segments) {
  std::vector<Placed> result;
  for (const RecordingSegment& s : segments) result.push_back({s.id, s.startTime, s.endTime.value_or(-1)});
  return result;
}

TEST(SegmentMove, PutsTheMovedChunksBeforeTheIndexAmongTheOthersAndLaysAllOutEndToEnd) {
  struct Case {
    const char* what;
    std::unordered_set<Uuid> ids;
    std::ptrdiff_t index;
    std::vector<Placed> expected;
  };
  const Case cases[] = {
      {"a single chunk to the front", {kD}, 0, {{kD, 0, 8}, {kA, 8, 12}, {kB, 12, 14}, {kC, 14, 18}}},
      {"a single chunk to the middle", {kD}, 1, {{kA, 0, 4}, {kD, 4, 12}, {kB, 12, 14}, {kC, 14, 18}}},
      {"a single chunk to the end", {kA}, 2, {{kB, 0, 2}, {kC, 2, 6}, {kD, 6, 14}, {kA, 14, 18}}},
      {"an index past the end puts it last", {kA}, 99, {{kB, 0, 2}, {kC, 2, 6}, {kD, 6, 14}, {kA, 14, 18}}},
      {"a negative index puts it first", {kD}, -4, {{kD, 0, 8}, {kA, 8, 12}, {kB, 12, 14}, {kC, 14, 18}}},
      {"one segment of a group moves the group, to the front",
       {kC},
       0,
       {{kB, 0, 2}, {kC, 2, 6}, {kA, 6, 10}, {kD, 10, 18}}},
      {"a group to the end", {kB}, 2, {{kA, 0, 4}, {kD, 4, 12}, {kB, 12, 14}, {kC, 14, 18}}},
      {"the whole group named", {kB, kC}, 0, {{kB, 0, 2}, {kC, 2, 6}, {kA, 6, 10}, {kD, 10, 18}}},
      {"two chunks keep their chunk order", {kD, kA, kMissing}, 1, {{kB, 0, 2}, {kC, 2, 6}, {kA, 6, 10}, {kD, 10, 18}}},
  };
  for (const Case& c : cases) {
    const TimelineProject before = fourSegments();
    const TimelineProject after = movingSegments(before, c.ids, c.index, kBase, kNow);
    EXPECT_EQ(placed(after.segments), c.expected) << c.what;
    EXPECT_EQ(after.updatedAt, kNow) << c.what;
    EXPECT_EQ(after.duration, 20) << c.what;
    EXPECT_EQ(after.segmentGroups, (std::vector<RecordingSegmentGroup>{{kGroup, {kB, kC}}})) << c.what;
  }
}

TEST(SegmentMove, AGroupMovesToTheMiddleAsOne) {
  // The group of A and B, then C and D: the group between C and D.
  TimelineProject before =
      timelineOf(4, {segmentOf(kA, 0, 1.0), segmentOf(kB, 1, 2.0), segmentOf(kC, 2, 3.0), segmentOf(kD, 3, 4.0)},
                 {zoomAction(kZoomInB, 1.5, SourceID::source1, ZoomLevel::oneFifty)});
  before.segmentGroups = {{kGroup, {kA, kB}}};
  before.highlights = {{kMarkA, 0.5}};
  const TimelineProject after = movingSegments(before, {kA}, 1, kBase, kNow);
  EXPECT_EQ(placed(after.segments), (std::vector<Placed>{{kC, 0, 1}, {kA, 1, 2}, {kB, 2, 3}, {kD, 3, 4}}));
  EXPECT_EQ(after.segmentGroups, before.segmentGroups);
  EXPECT_EQ(after.highlights, (std::vector<HighlightMarker>{{kMarkA, 1.5}}));
  EXPECT_EQ(clearingNewIDs(after.actions, before.actions),
            (std::vector<TimelineAction>{layoutAction(Uuid(), 0, compositionWith(ZoomLevel::oneFifty)),
                                         layoutAction(Uuid(), 1, kBase), layoutAction(Uuid(), 2, kBase),
                                         zoomAction(kZoomInB, 2.5, SourceID::source1, ZoomLevel::oneFifty),
                                         layoutAction(Uuid(), 3, compositionWith(ZoomLevel::oneFifty))}));
}

TEST(SegmentMove, AGroupListingASegmentTwiceIsNoChunk) {
  // The group {A, B, A} is dropped by the pruning, so A, B and C are chunks of their own:
  // B moves alone, and the group stays dropped.
  TimelineProject before = timelineOf(3, {segmentOf(kA, 0, 1.0), segmentOf(kB, 1, 2.0), segmentOf(kC, 2, 3.0)}, {});
  before.segmentGroups = {{kGroup, {kA, kB, kA}}};
  const struct {
    const char* what;
    std::unordered_set<Uuid> ids;
    std::ptrdiff_t index;
    std::vector<Placed> expected;
  } cases[] = {
      {"B after C", {kB}, 2, {{kA, 0, 1}, {kC, 1, 2}, {kB, 2, 3}}},
      {"A after C", {kA}, 2, {{kB, 0, 1}, {kC, 1, 2}, {kA, 2, 3}}},
      {"B first", {kB}, 0, {{kB, 0, 1}, {kA, 1, 2}, {kC, 2, 3}}},
  };
  for (const auto& c : cases) {
    const TimelineProject after = movingSegments(before, c.ids, c.index, kBase, kNow);
    EXPECT_EQ(placed(after.segments), c.expected) << c.what;
    EXPECT_TRUE(after.segmentGroups.empty()) << c.what;
  }
}

TEST(SegmentMove, ChangesNothingWhenNothingMovesOrTheOrderStays) {
  struct Case {
    const char* what;
    std::unordered_set<Uuid> ids;
    std::ptrdiff_t index;
  };
  const Case cases[] = {
      {"no ids", {}, 0},
      {"ids of no segment", {kMissing}, 0},
      {"the first chunk dropped at its own place", {kA}, 0},
      {"... or before it", {kA}, -1},
      {"the group dropped at its own place", {kC}, 1},
      {"the last chunk dropped after the others", {kD}, 2},
  };
  for (const Case& c : cases) {
    const TimelineProject before = fourSegments();
    // Unchanged includes the gap before D, which a real move would close.
    EXPECT_EQ(movingSegments(before, c.ids, c.index, kBase, kNow), before) << c.what;
  }
  const TimelineProject empty = timelineOf(5, {}, {});
  EXPECT_EQ(movingSegments(empty, {kA}, 0, kBase, kNow), empty) << "no segments";
}

TEST(SegmentMove, CarriesEveryTimedItemWithItsSegment) {
  const TimelineProject before = fourSegments();
  // D to the front: D 12-20 -> 0-8, A 0-4 -> 8-12, B 4-6 -> 12-14, C 6-10 -> 14-18.
  const TimelineProject after = movingSegments(before, {kD}, 0, kBase, kNow);

  // Every segment opens with a layout action holding the composition at its old start. D's
  // includes the zoom stamped in the gap (which itself is dropped); C's includes the action
  // on its first instant, which then follows it.
  const CompositionState atB = compositionWith(ZoomLevel::oneTwentyFive);
  const CompositionState atC = compositionWith(ZoomLevel::oneFifty, false);
  const CompositionState atD = compositionWith(ZoomLevel::oneFifty, false, ZoomLevel::oneSeventyFive);
  const std::vector<TimelineAction> expectedActions = {
      layoutAction(Uuid(), 0, atD),   zoomAction(kZoomInD, 1, SourceID::source1, ZoomLevel::twoHundred),
      layoutAction(Uuid(), 8, kBase), zoomAction(kZoomInA, 9, SourceID::source1, ZoomLevel::oneTwentyFive),
      layoutAction(Uuid(), 12, atB),  zoomAction(kZoomInB, 13, SourceID::source1, ZoomLevel::oneFifty),
      layoutAction(Uuid(), 14, atC),  visibilityAction(kHideAtC, 14, SourceID::source2, false),
  };
  EXPECT_EQ(clearingNewIDs(after.actions, before.actions), expectedActions);

  EXPECT_EQ(after.highlights, (std::vector<HighlightMarker>{{kMarkD, 7}, {kMarkA, 10}, {kMarkC, 15}}));

  // Blocks are cut per segment, keep their ids (also for two pieces of one block), go to the
  // segment they lie over and are held within 0...200.
  EXPECT_EQ(after.audioVolumeBlocks,
            (std::vector<AudioVolumeBlock>{
                {kVolD, kD, 2, 4, 200}, {kVolA, kA, 9, 11, 50}, {kVolBC, kB, 13, 14, 150}, {kVolBC, kC, 14, 16, 150}}));

  // The shape over the end of A and the start of B comes apart: the piece in A (earlier in
  // the list) keeps the id. The linked shape no longer ends at the end of the segments, so
  // it becomes fixed; the shape in the gap is gone.
  EXPECT_EQ(clearingNewIDs(after.shapeClips, before.shapeClips),
            (std::vector<ShapeClip>{shapeOf(kShapeLinked, 3, 8), shapeOf(kShapeAB, 11, 12), shapeOf(Uuid(), 12, 13)}));

  EXPECT_EQ(after.segments[0], segmentOf(kD, 0, 8.0)) << "the open segment is closed";
  EXPECT_EQ(after.segments[2], segmentOf(kB, 12, 14.0, 1.5)) << "media offsets stay";
}

TEST(SegmentMove, ALinkedShapeStaysLinkedOnlyWhereItStillEndsTheSegments) {
  const TimelineProject before = fourSegments();
  // A behind the group: D stays last, 10-18, and the linked shape's piece ends there.
  const TimelineProject after = movingSegments(before, {kA}, 1, kBase, kNow);
  ASSERT_EQ(placed(after.segments).back(), (Placed{kD, 10, 18}));
  EXPECT_EQ(after.shapeClips.back(), linkedShapeOf(kShapeLinked, 13, 18));
}

TEST(SegmentMove, ShapesWithEqualStartsGoByCreationOrder) {
  TimelineProject before = timelineOf(4, {segmentOf(kA, 0, 2.0), segmentOf(kB, 2, 4.0)}, {});
  before.shapeClips = {shapeOf(kShapeAB, 2.5, 3, ShapeEndBehavior::fixed, 9),
                       shapeOf(kShapeGap, 2.5, 3.5, ShapeEndBehavior::fixed, 4)};
  const TimelineProject after = movingSegments(before, {kB}, 0, kBase, kNow);
  EXPECT_EQ(after.shapeClips, (std::vector<ShapeClip>{shapeOf(kShapeGap, 0.5, 1.5, ShapeEndBehavior::fixed, 4),
                                                      shapeOf(kShapeAB, 0.5, 1, ShapeEndBehavior::fixed, 9)}));
}

TEST(SegmentMove, ASegmentWithoutLengthIsNoChunkAndShiftsNoIndex) {
  // A take paused before its first tick left Z (4-4) between A and B. The chunks are A, B and
  // C, so index 1 is between B and C, as the chunk drag computed it.
  TimelineProject before =
      timelineOf(8, {segmentOf(kA, 0, 4.0), segmentOf(kZ, 4, 4.0), segmentOf(kB, 4, 6.0), segmentOf(kC, 6, 8.0)},
                 {zoomAction(kZoomInB, 4, SourceID::source1, ZoomLevel::oneFifty)});
  const TimelineProject after = movingSegments(before, {kA}, 1, kBase, kNow);
  EXPECT_EQ(placed(after.segments), (std::vector<Placed>{{kB, 0, 2}, {kA, 2, 6}, {kC, 6, 8}}));
  // The action on Z's instant belongs to B, which starts there; it follows B's layout action.
  ASSERT_EQ(after.actions.size(), 4u);
  EXPECT_EQ(after.actions[1], zoomAction(kZoomInB, 0, SourceID::source1, ZoomLevel::oneFifty));

  // Z is in no chunk, so even a move that keeps the order drops it.
  const TimelineProject kept = movingSegments(before, {kA}, 0, kBase, kNow);
  EXPECT_EQ(placed(kept.segments), (std::vector<Placed>{{kA, 0, 4}, {kB, 4, 6}, {kC, 6, 8}}));
  EXPECT_EQ(kept.updatedAt, kNow);
}

TEST(SegmentMove, DropsSegmentsShorterThanTheMinimumSpanWithTheirItems) {
  TimelineProject before =
      timelineOf(6.04, {segmentOf(kA, 0, 3.0), segmentOf(kB, 3, 6.0), segmentOf(kC, 6, std::nullopt)},
                 {zoomAction(kZoomInD, 6.01, SourceID::source1, ZoomLevel::twoHundred)});
  before.highlights = {{kMarkD, 6.02}};
  before.segmentGroups = {{kGroup, {kB, kC}}};
  const TimelineProject after = movingSegments(before, {kB}, 0, kBase, kNow);
  EXPECT_EQ(placed(after.segments), (std::vector<Placed>{{kB, 0, 3}, {kA, 3, 6}}));
  EXPECT_TRUE(after.segmentGroups.empty());
  EXPECT_TRUE(after.highlights.empty());
  EXPECT_EQ(after.actions.size(), 2u) << "only the two layout actions";
}

}  // namespace
}  // namespace vorna
