/*
 * Checks how actionBlocks cuts each segment of a timeline into blocks, lane by lane, and how
 * segmentContaining finds the segment at a time. Timelines come from the builders in
 * ActionFixtures.hpp and are judged against kBase, the default composition. laneSpans then reduces
 * the blocks of one lane and segment to start, end, value and source action, which the tests
 * compare with spans written out by hand. Ids, ordering and the synthetic flag are checked on the
 * blocks themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionFixtures.hpp"
#include "timeline/ActionBlocks.hpp"

namespace vorna {
namespace {

using namespace vorna::testing;
using Lane = TimelineActionLane;
using Value = TimelineActionBlockValue;

// The first two characters differ from id to id, so a failure message that prints only the start
// of an id still tells them apart.
const Uuid kSegA = uuid("5A000000-0000-4000-8000-00000000000A");
const Uuid kSegB = uuid("5B000000-0000-4000-8000-00000000000B");
const Uuid kSegC = uuid("5C000000-0000-4000-8000-00000000000C");
const Uuid kSegD = uuid("5D000000-0000-4000-8000-00000000000D");
const Uuid kZoom1 = uuid("A1000000-0000-4000-8000-000000000001");
const Uuid kZoom2 = uuid("A2000000-0000-4000-8000-000000000002");
const Uuid kHide = uuid("A3000000-0000-4000-8000-000000000003");
const Uuid kShow = uuid("A4000000-0000-4000-8000-000000000004");
const Uuid kZoom3 = uuid("A5000000-0000-4000-8000-000000000005");
const Uuid kLayout = uuid("A6000000-0000-4000-8000-000000000006");
const Uuid kFraming = uuid("A7000000-0000-4000-8000-000000000007");

const PopupState kPopup{SourceID::source1, SourceID::source2, PopupPosition::topRight, PopupSize::small,
                        PopupShape::circle};
const SourceFraming kFit{SourceFitMode::fit, SourceAnchor::bottomCenter, {0, 0}};

// The default split with a popup and source 2 at 175 %: a whole-layout action that changes
// the popup and zoom lanes but not the layout lane.
CompositionState popupComposition() {
  CompositionState c;
  // Only the popup and source 2's zoom are set. As a layout action carries a whole composition,
  // the untouched fields count too: source 1's zoom goes back from 200 % to 100 % when this is
  // applied at 8 s.
  c.popup = kPopup;
  c.source2Zoom = ZoomLevel::oneSeventyFive;
  return c;
}

// Twenty seconds: A 0-5 and B 5-12 touch, D (12.5-12.54) is too short for blocks, C runs
// open from 14 to the end.
TimelineProject severalSegments() {
  return timelineOf(
      20,
      {segment(kSegA, 0, 5.0), segment(kSegB, 5, 12.0), segment(kSegD, 12.5, 12.54), segment(kSegC, 14, std::nullopt)},
      {
          zoomAction(kZoom1, 2, SourceID::source1, ZoomLevel::oneFifty),
          zoomAction(kZoom2, 3, SourceID::source1, ZoomLevel::oneFifty),  // already in force
          visibilityAction(kHide, 4, SourceID::source2, false),
          visibilityAction(kShow, 4.03, SourceID::source2, true),  // 0.03 s later
          zoomAction(kZoom3, 5, SourceID::source1, ZoomLevel::twoHundred),
          layoutAction(kLayout, 8, popupComposition()),
          framingAction(kFraming, 15, SourceID::source2, kFit),
      });
}

// Shorthands for the zoom values, so that the expected spans below stay on one line each.
Value zoom1(ZoomLevel level) { return Value::zoom(SourceID::source1, level); }
Value zoom2(ZoomLevel level) { return Value::zoom(SourceID::source2, level); }

TEST(ActionBlocks, BuildsEveryLaneOfEverySegment) {
  const auto blocks = actionBlocks(severalSegments(), kBase);
  // What the layout lane shows under kBase. The popup composition has the same split, so this one
  // value serves segments A and B alike.
  const auto defaultSplit = Value::layout(SplitValue::seventyFive, SplitValue::twentyFive, false);
  const auto shown2 = Value::visibility(SourceID::source2, true);
  const auto framing2 = Value::framing(SourceID::source2, SourceFraming::defaultFor(SourceID::source2));

  // Segment A: zoom 150 at 2 opens a block, the repeat at 3 does not; the 0.03 s hide leaves
  // a gap in source 2's visibility.
  EXPECT_EQ(laneSpans(blocks, kSegA, Lane::zoom(SourceID::source1)),
            (std::vector<Span>{{0, 2, zoom1(ZoomLevel::oneHundred), std::nullopt},
                               {2, 5, zoom1(ZoomLevel::oneFifty), kZoom1}}));
  // The hidden stretch from 4 to 4.03 s is under the 0.05 s minimum and gets no block, yet the
  // actions at its edges still count: the first block ends at 4 and the next starts at 4.03 rather
  // than joining it.
  EXPECT_EQ(laneSpans(blocks, kSegA, Lane::visibility(SourceID::source2)),
            (std::vector<Span>{{0, 4, shown2, std::nullopt}, {4.03, 5, shown2, kShow}}));
  EXPECT_EQ(laneSpans(blocks, kSegA, Lane::layout()), (std::vector<Span>{{0, 5, defaultSplit, std::nullopt}}));

  // Segment B starts with the action stamped exactly at 5. The layout action at 8 changes
  // the popup and both zooms (synthetic blocks there) but not the split: one layout block.
  EXPECT_EQ(laneSpans(blocks, kSegB, Lane::zoom(SourceID::source1)),
            (std::vector<Span>{{5, 8, zoom1(ZoomLevel::twoHundred), kZoom3},
                               {8, 12, zoom1(ZoomLevel::oneHundred), std::nullopt}}));
  // Source 2 has no zoom action of its own, so both blocks are synthetic: the first shows the base
  // value and the second the 175 % that the layout action brings.
  EXPECT_EQ(laneSpans(blocks, kSegB, Lane::zoom(SourceID::source2)),
            (std::vector<Span>{{5, 8, zoom2(ZoomLevel::oneHundred), std::nullopt},
                               {8, 12, zoom2(ZoomLevel::oneSeventyFive), std::nullopt}}));
  EXPECT_EQ(laneSpans(blocks, kSegB, Lane::popup()),
            (std::vector<Span>{{5, 8, Value::popup(std::nullopt), std::nullopt},
                               {8, 12, Value::popup(kPopup), std::nullopt}}));
  EXPECT_EQ(laneSpans(blocks, kSegB, Lane::layout()), (std::vector<Span>{{5, 12, defaultSplit, std::nullopt}}));

  // D lasts 12.54 - 12.5 = 0.04 s, less than the minimum, so it has no blocks in the layout lane,
  // and the count of 24 further down shows that it has none in the others.
  EXPECT_TRUE(laneSpans(blocks, kSegD, Lane::layout()).empty());

  // The open segment C ends at the timeline's 20 s. The framing action at 15 splits it and names
  // the second block as its source.
  EXPECT_EQ(laneSpans(blocks, kSegC, Lane::framing(SourceID::source2)),
            (std::vector<Span>{{14, 15, framing2, std::nullopt},
                               {15, 20, Value::framing(SourceID::source2, kFit), kFraming}}));
  // State carries across segments and the gaps between them: the popup set at 8 s in B is still
  // there when C starts at 14. No popup action set it, so the block has no source.
  EXPECT_EQ(laneSpans(blocks, kSegC, Lane::popup()), (std::vector<Span>{{14, 20, Value::popup(kPopup), std::nullopt}}));

  // Order: segment by segment, lane by lane, by time; flags and ids follow the source action.
  std::vector<std::pair<Uuid, std::string>> order;
  // A pair is added only when segment or lane differs from the block before. Blocks of one lane
  // that were not next to each other would therefore add their pair twice and push the count past
  // 24.
  for (const TimelineActionBlock& b : blocks) {
    if (order.empty() || order.back() != std::pair{b.segmentID, std::string(b.lane.id())})
      order.emplace_back(b.segmentID, b.lane.id());
    EXPECT_EQ(b.isSyntheticBaseline, !b.sourceActionID.has_value());
    EXPECT_EQ(b.id, actionBlockID(b.segmentID, b.lane, b.startTime, b.sourceActionID));
  }
  // Three segments with blocks times eight lanes. It is an ASSERT because the loop below indexes a
  // three-element array with i / 8, which a longer list would overrun.
  ASSERT_EQ(order.size(), 24u);
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Eight entries in a row belong to one segment, in the order of Lane::allCases(): entry 13 is
    // segment 13 / 8 = 1, which is kSegB, and lane 13 % 8 = 5.
    EXPECT_EQ(order[i].first, (std::array{kSegA, kSegB, kSegC})[i / 8]);
    EXPECT_EQ(order[i].second, Lane::allCases()[i % 8].id());
  }
}

// The id is built from its four parts alone, so no timeline is needed. The time has three decimals
// and is rounded, not cut: 1.23456 becomes 1.235. A block without a source action ends in
// "synthetic".
TEST(ActionBlocks, IdsNameSegmentLaneMillisecondAndSourceAction) {
  EXPECT_EQ(actionBlockID(kSegA, Lane::zoom(SourceID::source1), 2, kZoom1),
            "5A000000-0000-4000-8000-00000000000A-zoom-source1-2.000-A1000000-0000-4000-8000-000000000001");
  EXPECT_EQ(actionBlockID(kSegC, Lane::visibility(SourceID::source2), 12.5, std::nullopt),
            "5C000000-0000-4000-8000-00000000000C-visibility-source2-12.500-synthetic");
  EXPECT_EQ(actionBlockID(kSegC, Lane::layout(), 1.23456, std::nullopt),
            "5C000000-0000-4000-8000-00000000000C-layout-1.235-synthetic");
}

TEST(ActionBlocks, ASegmentWithoutActionsHasOneSyntheticBaselineBlockPerLane) {
  // The timeline and its one segment both run from 0 to 10 s, so each lane has a single span with
  // nothing to split it.
  const auto blocks = actionBlocks(timelineOf(10, {segment(kSegA, 0, 10.0)}, {}), kBase);
  ASSERT_EQ(blocks.size(), 8u);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Lane lane = Lane::allCases()[i];
    EXPECT_EQ(blocks[i].lane, lane);
    EXPECT_EQ(blocks[i].startTime, 0);
    EXPECT_EQ(blocks[i].endTime, 10);
    // With no actions to fold, a lane shows just what it reads from the base composition.
    EXPECT_EQ(blocks[i].value, lane.value(kBase));
    EXPECT_TRUE(blocks[i].isSyntheticBaseline);
    EXPECT_EQ(blocks[i].id, kSegA.toString() + "-" + std::string(lane.id()) + "-0.000-synthetic");
  }
}

// Length is measured after the segment has been cut to the timeline. The one from -3 to 0.05 s
// keeps only 0 to 0.05 and still gets its eight blocks, while the one from 10 to 12 s has nothing
// left of a 10 s timeline. Exactly 0.05 s is enough.
TEST(ActionBlocks, SpansShorterThanTheMinimumGetNoBlocks) {
  const struct {
    const char* what;
    double duration;
    std::vector<RecordingSegment> segments;
    std::size_t blocks;
  } cases[] = {
      {"no segments", 10, {}, 0},
      {"a segment of 0.04 s", 10, {segment(kSegA, 1, 1.04)}, 0},
      {"an open segment 0.03 s before the end", 10, {segment(kSegA, 9.97, std::nullopt)}, 0},
      {"a segment that starts at the end", 10, {segment(kSegA, 10, 12.0)}, 0},
      {"a segment of exactly 0.05 s", 10, {segment(kSegA, 1, 1.05)}, 8},
      {"a segment that ends 0.05 s after zero", 10, {segment(kSegA, -3, 0.05)}, 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(actionBlocks(timelineOf(c.duration, c.segments, {}), kBase).size(), c.blocks) << c.what;
}

// A start of -2 is moved to 0 and an end of 25 to 20. B and C overlap here, and each still gets
// blocks over its own span. front() relies on the lane having at least one block.
TEST(ActionBlocks, SegmentSpansAreHeldInsideTheTimeline) {
  const auto blocks = actionBlocks(
      timelineOf(20, {segment(kSegA, -2, 8.0), segment(kSegB, 8, 25.0), segment(kSegC, 12, std::nullopt)}, {}), kBase);
  EXPECT_EQ(laneSpans(blocks, kSegA, Lane::layout()).front().start, 0);
  EXPECT_EQ(laneSpans(blocks, kSegB, Lane::layout()).front().end, 20);
  EXPECT_EQ(laneSpans(blocks, kSegC, Lane::layout()).front().end, 20);
}

TEST(ActionBlocks, ActionsWithinTheToleranceOfTheSpanEndsAreNoBoundaries) {
  // Both zooms lie 0.00005 s inside the segment's edges. The visibility action at 3 s is there to
  // give the zoom lane a candidate time at which the early zoom's value can show.
  const Uuid early = uuid("E1000000-0000-4000-8000-000000000001");
  const Uuid late = uuid("E2000000-0000-4000-8000-000000000002");
  const Uuid other = uuid("E3000000-0000-4000-8000-000000000003");
  const auto blocks = actionBlocks(timelineOf(10, {segment(kSegA, 1, 10.0)},
                                              {
                                                  zoomAction(early, 1.00005, SourceID::source1, ZoomLevel::oneFifty),
                                                  visibilityAction(other, 3, SourceID::source2, false),
                                                  zoomAction(late, 9.99995, SourceID::source1, ZoomLevel::twoHundred),
                                              }),
                                   kBase);
  // The zoom stamped just after the start is no boundary, yet it is named as the first
  // block's source; its value shows from the next candidate (3 s) on, in a block of its own
  // that no zoom action opens. The one just before the end changes nothing.
  EXPECT_EQ(laneSpans(blocks, kSegA, Lane::zoom(SourceID::source1)),
            (std::vector<Span>{{1, 3, zoom1(ZoomLevel::oneHundred), early},
                               {3, 10, zoom1(ZoomLevel::oneFifty), std::nullopt}}));
}

TEST(ActionBlocks, SegmentContainingTakesTheFirstSegmentWithInclusiveBounds) {
  const TimelineProject timeline =
      timelineOf(20, {segment(kSegA, 0, 5.0), segment(kSegB, 5, 12.0), segment(kSegC, 14, std::nullopt)}, {});
  // At 5 s both A and B match, as both ends are inclusive, and the first in the list wins; B
  // answers from 5.0001 on. 13 s lies in the gap between B and C. The open segment C reaches to
  // the duration, 20 s inclusive.
  const struct {
    double t;
    std::optional<Uuid> segment;
  } cases[] = {{-0.01, std::nullopt}, {0, kSegA},  {5, kSegA},  {5.0001, kSegB},      {12, kSegB},
               {13, std::nullopt},    {14, kSegC}, {20, kSegC}, {20.01, std::nullopt}};
  for (const auto& c : cases) {
    const auto found = segmentContaining(timeline, c.t);
    // Compared by id, with nullopt standing for no segment on both sides.
    EXPECT_EQ(found ? std::optional<Uuid>(found->id) : std::nullopt, c.segment) << c.t;
  }
}

}  // namespace
}  // namespace vorna
