/*
 * Pins down what cutting a time range out of a timeline does to segments, groups, actions,
 * highlights, volume blocks and shapes. The cases start from one twenty-second project, pass a
 * range to rippleDelete and compare the returned project with values worked out by hand. With the
 * range held to 0-20 as s to e and L = e - s, what lies after e moves back by L and the duration
 * drops by L. Ids made during the cut are random, so they are turned into nil ids before
 * comparing, while ids that must survive are compared as they are.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SegmentFixtures.hpp"
#include "timeline/RippleDelete.hpp"

namespace vorna {
namespace {

using namespace vorna::testing;

const Uuid kA = uuid("5A000000-0000-4000-8000-00000000000A");
const Uuid kB = uuid("5B000000-0000-4000-8000-00000000000B");
const Uuid kC = uuid("5C000000-0000-4000-8000-00000000000C");
const Uuid kGroup = uuid("61000000-0000-4000-8000-000000000001");
const Uuid kZoomInA = uuid("A1000000-0000-4000-8000-000000000001");
const Uuid kHideAt4 = uuid("A2000000-0000-4000-8000-000000000002");
const Uuid kHideAt8 = uuid("A3000000-0000-4000-8000-000000000003");
const Uuid kZoomInB = uuid("A4000000-0000-4000-8000-000000000004");
const Uuid kZoomInC = uuid("A5000000-0000-4000-8000-000000000005");

// The project's stored composition: not the default, so that a carried layout evaluated on
// the default would show.
const CompositionState kStored = compositionWith(ZoomLevel::oneHundred, true, ZoomLevel::twoHundred);

// Twenty seconds: the group of A (0-6) and B (6-12, its media from 0.5 s), a gap, then C
// (13, still open).
TimelineProject threeSegments() {
  TimelineProject t = timelineOf(
      20, {segmentOf(kA, 0, 6.0), segmentOf(kB, 6, 12.0, 0.5), segmentOf(kC, 13, std::nullopt)},
      {zoomAction(kZoomInA, 2, SourceID::source1, ZoomLevel::oneTwentyFive),
       visibilityAction(kHideAt4, 4, SourceID::source1, false), visibilityAction(kHideAt8, 8, SourceID::source2, false),
       zoomAction(kZoomInB, 10, SourceID::source1, ZoomLevel::oneFifty),
       zoomAction(kZoomInC, 15, SourceID::source1, ZoomLevel::twoHundred)});
  // A and B touch and are next to each other in time order, which is what lets them form a group.
  // The group cases depend on whether a cut leaves them that way.
  t.segmentGroups = {{kGroup, {kA, kB}}};
  return t;
}

// Expected whenever A and B both survive under their own ids with nothing between them, even if
// one of them was shortened.
const std::vector<RecordingSegmentGroup> kGroupKept = {{kGroup, {kA, kB}}};

// A segment cut in the middle leaves two pieces: the head keeps the id and the tail gets a new
// one. When only one piece is left it keeps the id, even if it is the tail. A tail's media start
// grows by the part of the segment that was skipped: cutting 4-8 leaves B from 8, two seconds into
// it, so its media start goes from 0.5 to 2.5, and B names itself as its source.
TEST(RippleDelete, CutsSegmentsAroundTheRangeAndClosesTheGap) {
  struct Case {
    const char* what;
    double start;
    double end;
    std::vector<RecordingSegment> segments;  // fresh ids as Uuid()
    double duration;
    std::vector<RecordingSegmentGroup> groups;
  };
  // The group is lost in the first case because the new tail stands between A and B, and in the
  // 6-12 case because A alone is left. In the last case B would keep 12 - 11.96875 = 0.03125 s,
  // too short to stay, yet the time is still closed up by the full L of 9.96875. These fractions
  // are exact in binary, so the doubles can be compared for equality.
  const Case cases[] = {
      {"inside one segment: the tail is new, plays A's media on, and splits the group",
       2,
       4,
       {segmentOf(kA, 0, 2.0), segmentOf(Uuid(), 2, 4.0, 4, kA), segmentOf(kB, 4, 10.0, 0.5),
        segmentOf(kC, 11, std::nullopt)},
       18,
       {}},
      {"across segments: A's head and B's tail keep their ids",
       4,
       8,
       {segmentOf(kA, 0, 4.0), segmentOf(kB, 4, 8.0, 2.5, kB), segmentOf(kC, 9, std::nullopt)},
       16,
       kGroupKept},
      {"at the very start, the start held at 0",
       -3,
       2,
       {segmentOf(kA, 0, 4.0, 2, kA), segmentOf(kB, 4, 10.0, 0.5), segmentOf(kC, 11, std::nullopt)},
       18,
       kGroupKept},
      {"at the very end, the end held at the duration: only the head, closed",
       15,
       99,
       {segmentOf(kA, 0, 6.0), segmentOf(kB, 6, 12.0, 0.5), segmentOf(kC, 13, 15.0)},
       15,
       kGroupKept},
      {"through the open segment: the tail is closed at D - L",
       14,
       16,
       {segmentOf(kA, 0, 6.0), segmentOf(kB, 6, 12.0, 0.5), segmentOf(kC, 13, 14.0),
        segmentOf(Uuid(), 14, 18.0, 3, kC)},
       18,
       kGroupKept},
      {"a whole segment goes, and the group with it",
       6,
       12,
       {segmentOf(kA, 0, 6.0), segmentOf(kC, 7, std::nullopt)},
       14,
       {}},
      {"the gap alone: the open segment moves and stays open",
       12,
       13,
       {segmentOf(kA, 0, 6.0), segmentOf(kB, 6, 12.0, 0.5), segmentOf(kC, 12, std::nullopt)},
       19,
       kGroupKept},
      {"a tail shorter than the minimum span is dropped",
       2,
       11.96875,
       {segmentOf(kA, 0, 2.0), segmentOf(kC, 3.03125, std::nullopt)},
       10.03125,
       {}},
  };
  for (const Case& c : cases) {
    const TimelineProject before = threeSegments();
    const TimelineProject after = rippleDelete(before, c.start, c.end, kStored, kNow);
    // Only a segment's own id is cleared. The source id stays, so a new tail must still name the
    // segment it was cut from.
    EXPECT_EQ(clearingNewIDs(after.segments, before.segments), c.segments) << c.what;
    EXPECT_EQ(after.duration, c.duration) << c.what;
    EXPECT_EQ(after.segmentGroups, c.groups) << c.what;
    EXPECT_EQ(after.updatedAt, kNow) << c.what;
  }
}

// Compares whole projects, so a refused range must not leave a trace in any compared field,
// whichever part of the timeline it concerns.
TEST(RippleDelete, ChangesNothingForARangeShorterThanTheMinimumSpan) {
  struct Case {
    const char* what;
    double start;
    double end;
  };
  // The range is held to the timeline before its length is judged. From -2 to 0.04 is 2.04 s as
  // given but 0.04 s once held at 0, and 19.97 to 30 shrinks to 0.03 s.
  const Case cases[] = {
      {"0.04 s", 5, 5.04},     {"starting after the end", 25, 30},  {"ending before its start", 8, 3},
      {"held at 0", -2, 0.04}, {"held at the duration", 19.97, 30},
  };
  for (const Case& c : cases) {
    const TimelineProject before = threeSegments();
    EXPECT_EQ(rippleDelete(before, c.start, c.end, kStored, kNow), before) << c.what;
  }
}

// Without the added layout action, the picture after the cut would lose the changes made inside
// the range. It must come after the actions moved onto s, because the list order decides between
// actions at the same time.
TEST(RippleDelete, CarriesTheCompositionAtTheEndOfTheRangeInOneLayoutAction) {
  // The carried composition is evaluated on the stored composition that the caller passes,
  // as the canvas and the export showed it, and includes the action at s, which is removed,
  // and the one at e, which lands on s before it.
  const CompositionState atEight = [] {
    // Traced from the stored composition: source 1 is at 100 and source 2 at 200, the action at 2
    // sets source 1 to 125, the one at 4 hides source 1 and the one at 8 hides source 2.
    CompositionState c = compositionWith(ZoomLevel::oneTwentyFive, false, ZoomLevel::twoHundred);
    // compositionWith has no parameter for source 1's visibility, so it is set by hand.
    c.source1Visible = false;
    return c;
  }();
  struct Case {
    const char* what;
    double start;
    double end;
    std::vector<TimelineAction> actions;  // fresh ids as Uuid()
  };
  // For the cut 4-8, the action at 4 goes, the one at 8 lands on 4, and those at 10 and 15 land on
  // 6 and 11. In the last case the action at 15 goes too, and no layout action is added since no
  // time is left after the cut.
  const Case cases[] = {
      {"across segments",
       4,
       8,
       {zoomAction(kZoomInA, 2, SourceID::source1, ZoomLevel::oneTwentyFive),
        visibilityAction(kHideAt8, 4, SourceID::source2, false), layoutAction(Uuid(), 4, atEight),
        zoomAction(kZoomInB, 6, SourceID::source1, ZoomLevel::oneFifty),
        zoomAction(kZoomInC, 11, SourceID::source1, ZoomLevel::twoHundred)}},
      {"at the very start",
       -3,
       2,
       {zoomAction(kZoomInA, 0, SourceID::source1, ZoomLevel::oneTwentyFive),
        layoutAction(Uuid(), 0, compositionWith(ZoomLevel::oneTwentyFive, true, ZoomLevel::twoHundred)),
        visibilityAction(kHideAt4, 2, SourceID::source1, false),
        visibilityAction(kHideAt8, 6, SourceID::source2, false),
        zoomAction(kZoomInB, 8, SourceID::source1, ZoomLevel::oneFifty),
        zoomAction(kZoomInC, 13, SourceID::source1, ZoomLevel::twoHundred)}},
      {"at the very end: nothing to carry",
       15,
       20,
       {zoomAction(kZoomInA, 2, SourceID::source1, ZoomLevel::oneTwentyFive),
        visibilityAction(kHideAt4, 4, SourceID::source1, false),
        visibilityAction(kHideAt8, 8, SourceID::source2, false),
        zoomAction(kZoomInB, 10, SourceID::source1, ZoomLevel::oneFifty)}},
  };
  for (const Case& c : cases) {
    const TimelineProject before = threeSegments();
    const TimelineProject after = rippleDelete(before, c.start, c.end, kStored, kNow);
    EXPECT_EQ(clearingNewIDs(after.actions, before.actions), c.actions) << c.what;
  }
}

// The range includes its start but not its end: the marker at 4 goes, while the one at 8 stays and
// moves to 4. The list is deliberately unsorted, and the survivors must keep their order in it
// rather than be sorted by time.
TEST(RippleDelete, RemovesHighlightsInsideAndShiftsLaterOnesInListOrder) {
  const Uuid inside = uuid("C1000000-0000-4000-8000-000000000001");
  const Uuid atStart = uuid("C2000000-0000-4000-8000-000000000002");
  const Uuid atEnd = uuid("C3000000-0000-4000-8000-000000000003");
  const Uuid before = uuid("C4000000-0000-4000-8000-000000000004");
  const Uuid after = uuid("C5000000-0000-4000-8000-000000000005");
  TimelineProject timeline = threeSegments();
  timeline.highlights = {{inside, 7}, {atStart, 4}, {atEnd, 8}, {before, 1}, {after, 19}};
  EXPECT_EQ(rippleDelete(timeline, 4, 8, kStored, kNow).highlights,
            (std::vector<HighlightMarker>{{atEnd, 4}, {before, 1}, {after, 15}}));
}

TEST(RippleDelete, RebuildsVolumeBlocksOverTheNewSegments) {
  const Uuid onA = uuid("B1000000-0000-4000-8000-000000000001");
  const Uuid onB = uuid("B2000000-0000-4000-8000-000000000002");
  const Uuid onC = uuid("B3000000-0000-4000-8000-000000000003");
  const Uuid inGap = uuid("B4000000-0000-4000-8000-000000000004");
  const Uuid untouched = uuid("B5000000-0000-4000-8000-000000000005");
  const Uuid sliver = uuid("B6000000-0000-4000-8000-000000000006");
  TimelineProject timeline = threeSegments();
  // The values reach the edges: 300 percent comes back as 200, the block in the gap moves to
  // 8.25-8.75 between B's end at 8 and C's start at 9, and the sliver keeps only 0.02 s after the
  // cut.
  timeline.audioVolumeBlocks = {{onA, kA, 1, 5, 60},         {onB, kB, 7, 11, 150},
                                {onC, kC, 14, 15, 300},      {inGap, kB, 12.25, 12.75, 80},
                                {untouched, kA, 0, 0.5, 40}, {sliver, kB, 7.98, 8.02, 90}};

  // Across A and B: every block comes back with a new id, on the segment it lies over; the
  // one in the gap (which now lies between B's end and C's start) and the sliver vanish.
  TimelineProject after = rippleDelete(timeline, 4, 8, kStored, kNow);
  // The result runs in time order, not input order: the block at 0-0.5 was listed fifth and comes
  // first. Even that one, which the cut does not touch, has a new id.
  EXPECT_EQ(clearingNewIDs(after.audioVolumeBlocks, timeline.audioVolumeBlocks),
            (std::vector<AudioVolumeBlock>{
                {Uuid(), kA, 0, 0.5, 40}, {Uuid(), kA, 1, 4, 60}, {Uuid(), kB, 4, 7, 150}, {Uuid(), kC, 10, 11, 200}}));

  // Inside A: the block over the cut is laid over the head and the new tail.
  timeline.audioVolumeBlocks = {{onA, kA, 1, 5, 60}};
  after = rippleDelete(timeline, 2, 4, kStored, kNow);
  // The tail's id is random, and clearing replaces a block's own id but not its segment id, so the
  // expected value has to read it from the result.
  const Uuid tail = after.segments[1].id;
  EXPECT_EQ(clearingNewIDs(after.audioVolumeBlocks, timeline.audioVolumeBlocks),
            (std::vector<AudioVolumeBlock>{{Uuid(), kA, 1, 2, 60}, {Uuid(), tail, 2, 3, 60}}));
}

// A shape follows the same id rule as a segment: the first piece left keeps the id and a second
// piece gets a new one. A linked shape runs to the end of the timeline whatever its stored end
// says, so its head becomes fixed at s and its tail stays linked, ending at the new duration.
TEST(RippleDelete, CutsShapesAroundTheRange) {
  const Uuid before = uuid("D1000000-0000-4000-8000-000000000001");
  const Uuid straddling = uuid("D2000000-0000-4000-8000-000000000002");
  const Uuid linkedAfter = uuid("D3000000-0000-4000-8000-000000000003");
  const Uuid linkedStraddling = uuid("D4000000-0000-4000-8000-000000000004");
  const Uuid overTheEnd = uuid("D5000000-0000-4000-8000-000000000005");
  const Uuid shortHead = uuid("D6000000-0000-4000-8000-000000000006");
  const Uuid inside = uuid("D7000000-0000-4000-8000-000000000007");
  TimelineProject timeline = threeSegments();
  timeline.shapeClips = {shapeOf(before, 1, 3),
                         shapeOf(straddling, 3, 9),
                         linkedShapeOf(linkedAfter, 14, 14),
                         linkedShapeOf(linkedStraddling, 2, 2),
                         shapeOf(overTheEnd, 7.5, 8.5),
                         shapeOf(shortHead, 3.97, 4.5),
                         shapeOf(inside, 5, 6)};

  TimelineProject after = rippleDelete(timeline, 4, 8, kStored, kNow);
  // The shape at 3-9 becomes 3-4 and, from its part 8-9, a new 4-5. The one at 3.97-4.5 vanishes,
  // since its head of 0.03 s is too short and the rest lies inside the range.
  EXPECT_EQ(clearingNewIDs(after.shapeClips, timeline.shapeClips),
            (std::vector<ShapeClip>{shapeOf(before, 1, 3), shapeOf(straddling, 3, 4), shapeOf(Uuid(), 4, 5),
                                    linkedShapeOf(linkedAfter, 10, 16), shapeOf(linkedStraddling, 2, 4),
                                    linkedShapeOf(Uuid(), 4, 16), shapeOf(overTheEnd, 4, 4.5)}));

  // A range that reaches the end leaves a linked shape straddling its start a fixed head.
  timeline.shapeClips = {linkedShapeOf(linkedAfter, 14, 14)};
  after = rippleDelete(timeline, 15, 20, kStored, kNow);
  EXPECT_EQ(after.shapeClips, (std::vector<ShapeClip>{shapeOf(linkedAfter, 14, 15)}));
}

}  // namespace
}  // namespace vorna
