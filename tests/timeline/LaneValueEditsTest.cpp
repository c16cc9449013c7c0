/*
 * Checks edits made to one lane of the timeline, such as the zoom of one source, through the
 * blocks a user sees. Blocks are derived from the timestamped actions, so an edit names a block by
 * its id and is judged by the actions it leaves behind. After a write, zoom actions that repeat
 * the value already in force are dropped, which is why several edits add nothing yet still stamp a
 * new date. Edits that find nothing to do return the timeline unchanged, date included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionFixtures.hpp"
#include "reference/ReferenceActionEvaluation.hpp"
#include "timeline/ActionBlocks.hpp"
#include "timeline/LaneValueEdits.hpp"

namespace vorna {
namespace {

using namespace vorna::testing;
using Lane = TimelineActionLane;
using Value = TimelineActionBlockValue;

const Uuid kSegA = uuid("5A000000-0000-4000-8000-00000000000A");
const Uuid kSegB = uuid("5B000000-0000-4000-8000-00000000000B");
const Uuid kZoom1 = uuid("A1000000-0000-4000-8000-000000000001");
const Uuid kZoom2 = uuid("A2000000-0000-4000-8000-000000000002");
const Uuid kLayout = uuid("A3000000-0000-4000-8000-000000000003");
const Lane kZoomLane = Lane::zoom(SourceID::source1);

Value zoom1(ZoomLevel level) { return Value::zoom(SourceID::source1, level); }

// Twenty seconds: segment A over 0-10, a gap, segment B open from 12; zoom 150 % at 5 s.
TimelineProject twoSegments() {
  // In the zoom lane of source 1 this gives the blocks 0-5 and 5-10 in segment A and one from 12
  // in segment B. That last one has no action of its own: it carries on the 150 % set at 5 s.
  return timelineOf(20, {segment(kSegA, 0, 10.0), segment(kSegB, 12, std::nullopt)},
                    {zoomAction(kZoom1, 5, SourceID::source1, ZoomLevel::oneFifty)});
}

// One segment over the whole twenty seconds.
TimelineProject oneSegment(std::vector<TimelineAction> actions) {
  return timelineOf(20, {segment(kSegA, 0, 20.0)}, std::move(actions));
}

// The source is part of the id. Pass the action's id for a block opened by an action of its own
// lane, and leave it out for a synthetic block, or the lookup will not find the block.
std::string blockID(const Uuid& segmentID, Lane lane, double start, std::optional<Uuid> source = std::nullopt) {
  return actionBlockID(segmentID, lane, start, source);
}

// The actions as (timestamp, type), ids left out.
std::vector<std::pair<double, TimelineActionType>> timed(const TimelineProject& timeline) {
  // Actions added by an edit have ids a test cannot predict; where an id matters it is checked
  // separately.
  std::vector<std::pair<double, TimelineActionType>> result;
  for (const TimelineAction& a : timeline.actions) result.emplace_back(a.timestamp, a.type);
  return result;
}

TimelineActionType zoomType(ZoomLevel level) { return TimelineActionType::zoom(SourceID::source1, level); }

TEST(LaneValueEdits, EditsThatFindNothingToDoReturnTheTimelineAsItIs) {
  // Comparing each result with this whole project also shows that updatedAt did not move.
  const TimelineProject before = twoSegments();
  const std::string firstZoomBlock = blockID(kSegA, kZoomLane, 0);
  const std::string zoomBlock = blockID(kSegA, kZoomLane, 5, kZoom1);
  // Ranges are clamped before they are measured: -1...0.04 becomes 0...0.04 and 19.97...25 becomes
  // 19.97...20, both under 0.05 s. A reversed range is refused, not swapped.
  const struct {
    const char* what;
    TimelineProject result;
  } cases[] = {
      {"setting the value of an unknown block",
       settingActionBlockValue(before, "no-such-block", zoom1(ZoomLevel::twoHundred), kBase, kNow)},
      {"moving an unknown block", movingActionBlock(before, "no-such-block", 3, kBase, kNow)},
      {"a point write in the gap between segments",
       writingLaneValue(before, zoom1(ZoomLevel::twoHundred), kZoomLane, 11, kBase, kNow)},
      {"a range of 0.04 s after clamping at 0",
       applyingRangeEdit(before, kZoomLane, zoom1(ZoomLevel::twoHundred), -1, 0.04, kBase, kNow)},
      {"a range of 0.03 s after clamping at the duration",
       applyingRangeEdit(before, kZoomLane, zoom1(ZoomLevel::twoHundred), 19.97, 25, kBase, kNow)},
      {"a reversed range", applyingRangeEdit(before, kZoomLane, zoom1(ZoomLevel::twoHundred), 8, 3, kBase, kNow)},
      {"a move by no more than the tolerance", movingActionBlock(before, zoomBlock, 5.0001, kBase, kNow)},
      {"moving the first block earlier than its own start", movingActionBlock(before, firstZoomBlock, -3, kBase, kNow)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, before) << c.what;
}

// 5.00008 is within the time tolerance of the action at 5 s, so that action is rewritten in place
// with its own id and timestamp. Adding a second action instead would leave two zoom changes
// almost on top of each other.
TEST(LaneValueEdits, APointWriteReplacesTheLanesActionStandingThere) {
  const TimelineProject result =
      writingLaneValue(twoSegments(), zoom1(ZoomLevel::oneSeventyFive), kZoomLane, 5.00008, kBase, kNow);
  ASSERT_EQ(result.actions.size(), 1u);
  EXPECT_EQ(result.actions[0].id, kZoom1);
  EXPECT_EQ(result.actions[0].timestamp, 5);
  EXPECT_EQ(result.actions[0].type, zoomType(ZoomLevel::oneSeventyFive));
  EXPECT_EQ(result.updatedAt, kNow);
}

TEST(LaneValueEdits, SettingABlockValueWritesAtTheBlockStart) {
  const TimelineProject before = twoSegments();
  // For the block at 12 s, writing 200 % adds an action there, while writing 150 % repeats what
  // has held since 5 s, so the new action is dropped again. A layout action is kept even when it
  // changes nothing, and it carries the full composition at that time, including the zoom in
  // force.
  const struct {
    const char* what;
    std::string block;
    Value value;
    std::vector<std::pair<double, TimelineActionType>> actions;
  } cases[] = {
      {"a synthetic first block gets an action at the segment start",
       blockID(kSegB, kZoomLane, 12),
       zoom1(ZoomLevel::twoHundred),
       {{5, zoomType(ZoomLevel::oneFifty)}, {12, zoomType(ZoomLevel::twoHundred)}}},
      {"the value a synthetic block already has is written and dropped again",
       blockID(kSegB, kZoomLane, 12),
       zoom1(ZoomLevel::oneFifty),
       {{5, zoomType(ZoomLevel::oneFifty)}}},
      {"an unchanged layout survives",
       blockID(kSegB, Lane::layout(), 12),
       Value::layout(SplitValue::seventyFive, SplitValue::twentyFive, false),
       {{5, zoomType(ZoomLevel::oneFifty)},
        {12, TimelineActionType::layout(reference::compositionAt(twoSegments().actions, 12, kBase))}}},
      {"a block with a source action rewrites that action",
       blockID(kSegA, kZoomLane, 5, kZoom1),
       zoom1(ZoomLevel::oneTwentyFive),
       {{5, zoomType(ZoomLevel::oneTwentyFive)}}},
      {"the first block of the first segment writes at 0",
       blockID(kSegA, kZoomLane, 0),
       zoom1(ZoomLevel::oneHundred),
       {{0, zoomType(ZoomLevel::oneHundred)}, {5, zoomType(ZoomLevel::oneFifty)}}},
  };
  for (const auto& c : cases) {
    const TimelineProject result = settingActionBlockValue(before, c.block, c.value, kBase, kNow);
    EXPECT_EQ(timed(result), c.actions) << c.what;
    // The date moves even where the written action was dropped again, which sets this apart from
    // an edit that was refused.
    EXPECT_EQ(result.updatedAt, kNow) << c.what;
  }
  // The list of times and types cannot show this: the action must be rewritten under its own id,
  // not deleted and replaced by a new one.
  EXPECT_EQ(settingActionBlockValue(before, blockID(kSegA, kZoomLane, 5, kZoom1), zoom1(ZoomLevel::oneTwentyFive),
                                    kBase, kNow)
                .actions[0]
                .id,
            kZoom1);
}

// A range edit writes the new value at the start and, at the end, the value that held there before
// the edit. Without that second write the new value would run on past the range.
TEST(LaneValueEdits, ARangeEditSetsTheValueAndRestoresWhatWasThereAtItsEnd) {
  const auto zoom175At7 = zoomAction(kZoom2, 7, SourceID::source1, ZoomLevel::oneSeventyFive);
  // With 175 % from 7 s on, the value to restore at 10 s is 175 %, which is already in force, so
  // the write-back is dropped. In the gap nothing is written, but the existing action at 3 s,
  // which repeats the base zoom of 100 %, is cleaned away.
  const struct {
    const char* what;
    TimelineProject before;
    double start;
    double end;
    std::vector<std::pair<double, TimelineActionType>> actions;
  } cases[] = {
      {"over a constant zoom",
       oneSegment({}),
       5,
       10,
       {{5, zoomType(ZoomLevel::oneFifty)}, {10, zoomType(ZoomLevel::oneHundred)}}},
      {"a change inside the range still takes effect; the write-back changes nothing",
       oneSegment({zoom175At7}),
       5,
       10,
       {{5, zoomType(ZoomLevel::oneFifty)}, {7, zoomType(ZoomLevel::oneSeventyFive)}}},
      {"a range ending at the end of an open segment restores at the timeline's end",
       timelineOf(20, {segment(kSegB, 12, std::nullopt)}, {}),
       15,
       25,
       {{15, zoomType(ZoomLevel::oneFifty)}, {20, zoomType(ZoomLevel::oneHundred)}}},
      {"a range in a gap writes nothing but is still normalised",
       timelineOf(20, {segment(kSegA, 0, 10.0), segment(kSegB, 12, std::nullopt)},
                  {zoomAction(kZoom1, 3, SourceID::source1, ZoomLevel::oneHundred)}),
       10.5,
       11.5,
       {}},
  };
  for (const auto& c : cases) {
    const TimelineProject result =
        applyingRangeEdit(c.before, kZoomLane, zoom1(ZoomLevel::oneFifty), c.start, c.end, kBase, kNow);
    EXPECT_EQ(timed(result), c.actions) << c.what;
    EXPECT_EQ(result.updatedAt, kNow) << c.what;
  }
}

TEST(LaneValueEdits, BlockMovesStayWithinTheirBounds) {
  // Zoom lane of source 1: 0-5 synthetic, 5-8 (150 %), 8-20 (175 %).
  const TimelineProject before = oneSegment({zoomAction(kZoom1, 5, SourceID::source1, ZoomLevel::oneFifty),
                                             zoomAction(kZoom2, 8, SourceID::source1, ZoomLevel::oneSeventyFive)});
  // A block's start stays 0.05 s clear of the previous block's start and of its own end. For the
  // block 5-8 that allows 0.05...7.95, so a target of 9 gives 7.95; for 8-20 the upper bound is 20
  // - 0.05 = 19.95.
  const struct {
    const char* what;
    Uuid action;
    double target;
    double expected;
  } cases[] = {
      {"a move inside the bounds", kZoom1, 6, 6},
      {"no closer than 0.05 s to the previous block's start", kZoom1, 0.01, 0.05},
      {"at least 0.05 s before the block's own end", kZoom1, 9, 7.95},
      {"at least 0.05 s before the segment's end", kZoom2, 30, 19.95},
  };
  for (const auto& c : cases) {
    // The block id contains the start before the move, so it has to match the action being moved.
    const double start = c.action == kZoom1 ? 5 : 8;
    const TimelineProject result =
        movingActionBlock(before, blockID(kSegA, kZoomLane, start, c.action), c.target, kBase, kNow);
    // Both actions must survive the move. An assertion that stops the test is used because the
    // loop below would pass without checking anything if the moved action were gone.
    ASSERT_EQ(result.actions.size(), 2u) << c.what;
    for (const TimelineAction& a : result.actions) {
      if (a.id == c.action) {
        EXPECT_DOUBLE_EQ(a.timestamp, c.expected) << c.what;
      }
    }
    EXPECT_EQ(result.updatedAt, kNow) << c.what;
  }
}

TEST(LaneValueEdits, MovingASyntheticBlockWritesItsValueAtTheNewStart) {
  // The layout action carries a whole composition, so at 10 s it also changes the zoom of source
  // 2. The block this opens in the zoom lane has no zoom action as its source, which makes it
  // synthetic.
  CompositionState zoomed2 = kBase;
  zoomed2.source2Zoom = ZoomLevel::oneSeventyFive;
  const TimelineProject before = oneSegment({layoutAction(kLayout, 10, zoomed2)});
  const Lane zoom2Lane = Lane::zoom(SourceID::source2);

  // The first block moved later: its value is the one in force, so nothing is added.
  const TimelineProject later = movingActionBlock(before, blockID(kSegA, zoom2Lane, 0), 4, kBase, kNow);
  // The write at 4 s repeats the value in force and is dropped, yet the edit counts as carried out
  // and stamps the date.
  EXPECT_EQ(later.actions, before.actions);
  EXPECT_EQ(later.updatedAt, kNow);

  // The block the layout action opened, moved earlier: 175 % now begins at 9 s.
  const TimelineProject earlier = movingActionBlock(before, blockID(kSegA, zoom2Lane, 10), 9, kBase, kNow);
  // The layout action stays at 10 s, because it holds more than this zoom; the move adds a
  // separate zoom action at 9 s.
  ASSERT_EQ(earlier.actions.size(), 2u);
  EXPECT_EQ(earlier.actions[0].timestamp, 9);
  EXPECT_EQ(earlier.actions[0].type, TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneSeventyFive));
  // Deriving the blocks again shows the effect in the lane: the layout action at 10 s now repeats
  // 175 % and opens no block, so there are two spans, the second starting at 9 s.
  const auto spans = laneSpans(actionBlocks(earlier, kBase), kSegA, zoom2Lane);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[1].start, 9);
  // The moved block is no longer synthetic: it now has the newly written action as its source.
  EXPECT_EQ(spans[1].source, earlier.actions[0].id);
}

}  // namespace
}  // namespace vorna
