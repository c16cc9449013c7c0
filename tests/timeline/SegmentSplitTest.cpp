/*
 * Checks what cutting one segment at a time t does to the rest of the timeline: groups, actions
 * and volume blocks change with it, while highlights, shapes and the duration stay. threeSegments
 * builds the starting timeline, and splitSegment returns a new one that is compared with it part
 * by part. splitSegmentActions and splitSegmentGroups are also called directly, so small hand-made
 * lists can show their ordering rules. Ids created by a split can't be known beforehand, so they
 * are read from the result or expected as Uuid() after clearingNewIDs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SegmentFixtures.hpp"
#include "timeline/SegmentSplit.hpp"

namespace vorna {
namespace {

using namespace vorna::testing;

const Uuid kA = uuid("5A000000-0000-4000-8000-00000000000A");
const Uuid kB = uuid("5B000000-0000-4000-8000-00000000000B");
const Uuid kC = uuid("5C000000-0000-4000-8000-00000000000C");
const Uuid kRecorded = uuid("50000000-0000-4000-8000-000000000000");
const Uuid kMissing = uuid("EEEEEEEE-0000-4000-8000-00000000000E");
const Uuid kGroup = uuid("61000000-0000-4000-8000-000000000001");
const Uuid kOther = uuid("62000000-0000-4000-8000-000000000002");
const Uuid kZoomInA = uuid("A1000000-0000-4000-8000-000000000001");
const Uuid kHideInB = uuid("A2000000-0000-4000-8000-000000000002");
const Uuid kZoomAtT = uuid("A3000000-0000-4000-8000-000000000003");
const Uuid kZoomJustAfterT = uuid("A4000000-0000-4000-8000-000000000004");
const Uuid kVolStraddling = uuid("B1000000-0000-4000-8000-000000000001");
const Uuid kVolLate = uuid("B2000000-0000-4000-8000-000000000002");
const Uuid kVolOnA = uuid("B3000000-0000-4000-8000-000000000003");
const Uuid kVolOnC = uuid("B4000000-0000-4000-8000-000000000004");

// The source2 zoom here has to differ from the 175 that kZoomJustAfterT sets. The layout action at
// 9 expects 125 for source2, which proves that the composition at t starts from this value and
// leaves the later action out.
const CompositionState kStored = compositionWith(ZoomLevel::oneHundred, true, ZoomLevel::oneTwentyFive);

// Twenty seconds, all in one group: A (0-6); B (6-12), itself a piece of the recording
// kRecorded, playing it from 3 s; C (12, still open).
TimelineProject threeSegments() {
  // The action times are set around a cut of B at 9: two earlier, one exactly there and one
  // 0.00005 s later, inside the 0.0001 s tolerance. Moving any of them changes what the split
  // tests expect.
  TimelineProject t =
      timelineOf(20, {segmentOf(kA, 0, 6.0), segmentOf(kB, 6, 12.0, 3, kRecorded), segmentOf(kC, 12, std::nullopt)},
                 {zoomAction(kZoomInA, 2, SourceID::source1, ZoomLevel::oneTwentyFive),
                  visibilityAction(kHideInB, 8, SourceID::source2, false),
                  zoomAction(kZoomAtT, 9, SourceID::source1, ZoomLevel::oneFifty),
                  zoomAction(kZoomJustAfterT, 9.00005, SourceID::source2, ZoomLevel::oneSeventyFive)});
  t.segmentGroups = {{kGroup, {kA, kB, kC}}};
  // Around the cut at 9, B has one block across it (7-11) and one wholly behind it (11-12). The
  // blocks on A and C must come through unchanged, so kVolOnA's 300 shows that values are limited
  // only on the segment being split.
  t.audioVolumeBlocks = {{kVolOnA, kA, 1, 5, 300},
                         {kVolStraddling, kB, 7, 11, 250},
                         {kVolLate, kB, 11, 12, 80},
                         {kVolOnC, kC, 14, 16, 70}};
  // The highlight lies after the cut and the shape spans it, so both would show a change if the
  // split touched items that belong to no segment.
  t.highlights = {{uuid("C1000000-0000-4000-8000-000000000001"), 10}};
  t.shapeClips = {shapeOf(uuid("D1000000-0000-4000-8000-000000000001"), 8, 14)};
  return t;
}

TEST(SegmentSplit, SplitsAClosedSegmentAndEverythingOnItFollows) {
  const TimelineProject before = threeSegments();
  const TimelineProject after = splitSegment(before, kB, 9, kStored, kNow);
  // Stops the test here on a wrong count, because the next line indexes the new segment.
  ASSERT_EQ(after.segments.size(), 4u);
  const Uuid second = after.segments[2].id;

  // The second part continues the recorded media where the first stops.
  EXPECT_EQ(after.segments,
            (std::vector<RecordingSegment>{segmentOf(kA, 0, 6.0), segmentOf(kB, 6, 9.0, 3, kRecorded),
                                           segmentOf(second, 9, 12.0, 6, kRecorded), segmentOf(kC, 12, std::nullopt)}));
  // The new part goes directly behind kB in the group, not at its end, so the group keeps the
  // order of the segments.
  EXPECT_EQ(after.segmentGroups, (std::vector<RecordingSegmentGroup>{{kGroup, {kA, kB, second, kC}}}));

  // One layout action at t with the composition there, the action stamped at t included;
  // it follows every action within the time tolerance of t.
  EXPECT_EQ(clearingNewIDs(after.actions, before.actions),
            (std::vector<TimelineAction>{
                zoomAction(kZoomInA, 2, SourceID::source1, ZoomLevel::oneTwentyFive),
                visibilityAction(kHideInB, 8, SourceID::source2, false),
                zoomAction(kZoomAtT, 9, SourceID::source1, ZoomLevel::oneFifty),
                zoomAction(kZoomJustAfterT, 9.00005, SourceID::source2, ZoomLevel::oneSeventyFive),
                layoutAction(Uuid(), 9, compositionWith(ZoomLevel::oneFifty, false, ZoomLevel::oneTwentyFive))}));

  // The straddling block is cut in two, both halves held within 0...200; the later block
  // moves to the second part; blocks of other segments keep even an out-of-range value.
  EXPECT_EQ(clearingNewIDs(after.audioVolumeBlocks, before.audioVolumeBlocks),
            (std::vector<AudioVolumeBlock>{{kVolOnA, kA, 1, 5, 300},
                                           {kVolStraddling, kB, 7, 9, 200},
                                           {Uuid(), second, 9, 11, 200},
                                           {kVolLate, second, 11, 12, 80},
                                           {kVolOnC, kC, 14, 16, 70}}));

  EXPECT_EQ(after.highlights, before.highlights);
  EXPECT_EQ(after.shapeClips, before.shapeClips);
  EXPECT_EQ(after.duration, before.duration);
  EXPECT_EQ(after.updatedAt, kNow);
}

TEST(SegmentSplit, TheLayoutActionFollowsEveryActionWithinTheToleranceOfT) {
  const Uuid before = uuid("A5000000-0000-4000-8000-000000000005");
  const Uuid after = uuid("A6000000-0000-4000-8000-000000000006");
  // Every action sets the same zoom, so the cases differ only in time and list order.
  const auto zoom = [](const Uuid& id, double t) { return zoomAction(id, t, SourceID::source1, ZoomLevel::oneFifty); };
  const struct {
    const char* what;
    std::vector<TimelineAction> actions;
    std::vector<Uuid> expected;  // the layout action as Uuid()
  } cases[] = {
      {"one just after t", {zoom(after, 9.00005)}, {after, Uuid()}},
      {"one just before t", {zoom(before, 8.99995)}, {before, Uuid()}},
      {"one just after t listed first, one more than the tolerance before it",
       {zoom(after, 9.00005), zoom(before, 8.99991)},
       {before, after, Uuid()}},
      {"more than the tolerance after t", {zoom(after, 9.00011)}, {Uuid(), after}},
  };
  // The third case has two actions that are each within 0.0001 s of 9 but 0.00014 s apart. They
  // must come out in time order, 8.99991 before 9.00005, with the layout action still behind both.
  // At 9.00011 an action is 0.00011 s away, so the layout action goes before it.
  for (const auto& c : cases) {
    TimelineProject timeline = threeSegments();
    timeline.actions = c.actions;
    std::vector<Uuid> order;
    // The layout action gets a new id on each call, so it is recognised by its kind and written as
    // Uuid().
    for (const TimelineAction& action : splitSegmentActions(timeline, 9, kStored))
      order.push_back(action.type.kind() == TimelineActionType::Case::layout ? Uuid() : action.id);
    EXPECT_EQ(order, c.expected) << c.what;
  }
}

TEST(SegmentSplit, TheSecondPartOfAnOpenSegmentStaysOpen) {
  const TimelineProject before = threeSegments();
  // C starts at 12 and is cut at 15, so the second part plays from 15 - 12 = 3 s into the
  // recording. C names no recording of its own, so the new part refers to kC as its source.
  const TimelineProject after = splitSegment(before, kC, 15, kStored, kNow);
  ASSERT_EQ(after.segments.size(), 4u);
  const Uuid second = after.segments[3].id;
  EXPECT_EQ(after.segments[2], segmentOf(kC, 12, 15.0));
  EXPECT_EQ(after.segments[3], segmentOf(second, 15, std::nullopt, 3, kC));
  EXPECT_EQ(after.segmentGroups, (std::vector<RecordingSegmentGroup>{{kGroup, {kA, kB, kC, second}}}));
  // The block 14-16 on C is cut at 15. Its second half is last in the list and belongs to the new
  // segment, with the volume unchanged.
  EXPECT_EQ(clearingNewIDs(after.audioVolumeBlocks, before.audioVolumeBlocks).back(),
            (AudioVolumeBlock{Uuid(), second, 15, 16, 70}));
  EXPECT_EQ(after.actions.back().timestamp, 15);
}

TEST(SegmentSplit, RefusesPartsShorterThanTheMinimumSpan) {
  struct Case {
    const char* what;
    Uuid id;
    double t;
  };
  // The minimum span is 0.05 s, so parts of 0.04 s are refused. C is open and ends at the duration
  // of 20, which leaves 20 - 19.96 = 0.04 s.
  const Case cases[] = {
      {"no such segment", kMissing, 9},
      {"0.04 s after the start", kB, 6.04},
      {"0.04 s before the end", kB, 11.96},
      {"0.04 s before the duration, for the open segment", kC, 19.96},
      {"at the start", kB, 6},
      {"outside the segment", kB, 3},
  };
  for (const Case& c : cases) {
    const TimelineProject before = threeSegments();
    // Comparing the whole timeline also covers updatedAt: a refused split must not stamp it.
    EXPECT_EQ(splitSegment(before, c.id, c.t, kStored, kNow), before) << c.what;
  }

  // Both parts of exactly the minimum span are allowed.
  const TimelineProject tiny = timelineOf(0.1, {segmentOf(kA, 0, 0.1)}, {});
  // 0.1 - 0.05 is exactly 0.05 in doubles, so rounding can't push the second part under the limit.
  EXPECT_EQ(splitSegment(tiny, kA, 0.05, kStored, kNow).segments.size(), 2u);
}

TEST(SegmentSplit, GroupsTakeTheNewPartRightAfterTheSplitSegment) {
  const Uuid n = uuid("5E000000-0000-4000-8000-00000000000E");
  struct Case {
    const char* what;
    std::vector<RecordingSegmentGroup> groups;
    std::vector<RecordingSegmentGroup> expected;
  };
  // A group is matched by its members, not its id: the third case has two groups with the id
  // kOther, and only the one that lists kB changes. In {kB, kA, kB} the new id n follows the first
  // kB only.
  const Case cases[] = {
      {"in the middle", {{kGroup, {kA, kB, kC}}}, {{kGroup, {kA, kB, n, kC}}}},
      {"after the first occurrence only", {{kGroup, {kB, kA, kB}}}, {{kGroup, {kB, n, kA, kB}}}},
      {"in every group that lists it, others untouched",
       {{kOther, {kA, kC}}, {kGroup, {kB}}, {kOther, {kC, kB}}},
       {{kOther, {kA, kC}}, {kGroup, {kB, n}}, {kOther, {kC, kB, n}}}},
      {"in no group", {{kOther, {kA, kC}}}, {{kOther, {kA, kC}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitSegmentGroups(c.groups, kB, n), c.expected) << c.what;
}

}  // namespace
}  // namespace vorna
