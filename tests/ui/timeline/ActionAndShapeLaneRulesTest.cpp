// The action and shape lanes' rules, each table run under the C locale and a German one (whose
// decimal comma must not reach any text): block placement and order, collapsed ranges, the
// value texts, the shape rows, the snapping of shape drags and the lanes' time texts.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "ui/timeline/ActionValueText.hpp"
#include "ui/timeline/ShapeTimelineDrag.hpp"
#include "ui/timeline/ShapeTimelineRows.hpp"
#include "ui/timeline/TimelineChunkPlacement.hpp"
#include "ui/timeline/TimelineLaneContent.hpp"

namespace vorna {
namespace {

// Runs every test of the suite once per locale.
class LaneRulesTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    previous_ = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was. Skipping here leaves out the test body,
    // while TearDown still runs and finds `previous_` already filled.
    if (std::setlocale(LC_ALL, GetParam()) == nullptr) GTEST_SKIP() << "locale " << GetParam() << " missing";
    // Makes sure that the comma is really in force; without it the German run would prove no more
    // than the C run.
    if (std::string(GetParam()) != "C") {
      char text[16];
      std::snprintf(text, sizeof text, "%.1f", 1.5);
      ASSERT_STREQ(text, "1,5") << "the German locale writes a decimal comma";
    }
  }
  // The locale belongs to the whole process, so leaving it changed would reach the tests that
  // follow.
  void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

 private:
  std::string previous_;
};

// Test names may hold just letters, digits and underscores, so "de_DE.UTF-8" cannot serve as a
// suffix and the lambda supplies a plain word.
INSTANTIATE_TEST_SUITE_P(Locales, LaneRulesTest, ::testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) { return std::string(info.param)[0] == 'C' ? "C" : "German"; });

// Builds a block on source 1's zoom lane with a fixed value. A test that needs another lane
// overwrites `lane` afterwards; blocks built without a segment share the default one.
TimelineActionBlock zoomBlock(std::string id, double start, double end, Uuid segment = {}) {
  TimelineActionBlock block;
  block.id = std::move(id);
  block.lane = TimelineActionLane::zoom(SourceID::source1);
  block.startTime = start;
  block.endTime = end;
  block.value = TimelineActionBlockValue::zoom(SourceID::source1, ZoomLevel::oneTwentyFive);
  block.segmentID = segment;
  return block;
}

TEST_P(LaneRulesTest, BlockPlacement) {
  struct Case {
    const char* what;
    double start, end;
    std::size_t index, count;
    double D;
    ChunkBarPlacement expected;
  };
  // A track of 400 points showing 10 s.
  const Case cases[] = {
      {"shorter than 8 points: 8 wide at its own x", 5, 5.05, 1, 3, 10, {202, 8}},
      {"the first block has no leading gap", 0, 5, 0, 2, 10, {0, 198}},
      {"the last block has no trailing gap; 4 points between touching blocks", 5, 10, 1, 2, 10, {202, 198}},
      {"a single block reaches both edges", 0, 10, 0, 1, 10, {0, 400}},
      {"display duration 0: the leading edge, 8 wide", 3, 6, 0, 2, 0, {0, 8}},
      {"a block ending before it starts", 6, 3, 1, 3, 10, {242, 8}},
  };
  // 400 points for 10 s is 40 points a second. A block from 5 s starts at 200 and moves 2 points
  // in for its half of the gap, giving 202; its 0.05 s are 2 points and are raised to 8. The first
  // block runs from 0 to 200 and gives up 2 points at its end, leaving 198. The backwards block
  // starts at 6 s, which is 240 + 2.
  for (const Case& c : cases) {
    const ChunkBarPlacement got = actionBlockPlacement(c.start, c.end, c.index, c.count, 400, c.D);
    EXPECT_DOUBLE_EQ(got.x, c.expected.x) << c.what;
    EXPECT_DOUBLE_EQ(got.width, c.expected.width) << c.what;
  }

  // Equal starts are ordered by end, then by id.
  const auto content = TimelineLaneContent::build(
      {zoomBlock("b", 2, 5), zoomBlock("c", 2, 4), zoomBlock("a", 2, 5), zoomBlock("z", 0, 2)}, {}, 10);
  const auto* lane = content.lane(TimelineActionLane::zoom(SourceID::source1));
  ASSERT_NE(lane, nullptr);
  std::string order;
  // Handed in as b, c, a, z: z starts first, c ends at 4 before the others at 5, and a precedes b
  // by id.
  for (const auto& block : lane->items) order += block.id;
  EXPECT_EQ(order, "zcab");
}

TEST_P(LaneRulesTest, GroupRanges) {
  const Uuid first = Uuid::random();
  const Uuid second = Uuid::random();
  const Uuid tiny = Uuid::random();
  // Starts before source 1's blocks of the same segment and ends after them, so the merged range
  // takes both its ends from this block.
  TimelineActionBlock source2 = zoomBlock("s2", 1.5, 4.25, first);
  source2.lane = TimelineActionLane::zoom(SourceID::source2);
  const std::vector<TimelineActionBlock> blocks{
      zoomBlock("s1-late", 6, 9, second),
      zoomBlock("s1", 2, 3, first),
      source2,
      zoomBlock("s1b", 3, 4, first),
      zoomBlock("tiny", 9.5, 9.54, tiny),
      [] {
        // A lambda called on the spot lets a block with a changed lane sit inside the initialiser
        // list. It spans the full 10 s, so it would show in the result if the group did not filter
        // by lane.
        TimelineActionBlock frame = zoomBlock("frame", 0, 10);
        frame.lane = TimelineActionLane::framing(SourceID::source1);
        return frame;
      }(),
  };
  // The `first` segment merges 2 to 3, 1.5 to 4.25 and 3 to 4 into 1.5 to 4.25. The `tiny` block
  // lasts 0.04 s and gives no range. Ranges come back by start time, although the late block was
  // handed in first.
  const auto ranges = actionGroupRanges(blocks, TimelineActionLaneGroup::zoom);
  ASSERT_EQ(ranges.size(), 2u) << "one per segment; none under 0.05 s; other groups' blocks ignored";
  EXPECT_EQ(ranges[0].id(), "1.500-4.250") << "both sources merged, a full stop in any locale";
  EXPECT_EQ(ranges[0].firstBlock.id, "s1") << "the first in the given order";
  EXPECT_EQ(ranges[0].blockIDs, (std::vector<std::string>{"s1", "s2", "s1b"}));
  EXPECT_EQ(ranges[1].id(), "6.000-9.000");
}

TEST_P(LaneRulesTest, ValueTexts) {
  PopupState popup;
  popup.position = PopupPosition::bottomRight;
  popup.size = PopupSize::large;
  SourceFraming framing;
  framing.fitMode = SourceFitMode::fill;
  framing.anchor = SourceAnchor::center;
  // Positions are fractions shown as whole percentages: 0.126 becomes 13 and -0.05 becomes -5.
  framing.position = {0.126, -0.05};
  const struct {
    TimelineActionBlockValue value;
    const char* text;
  } shortLabels[] = {
      {TimelineActionBlockValue::layout(SplitValue::twentyFive, SplitValue::seventyFive, true), "Inv 25/75"},
      {TimelineActionBlockValue::layout(SplitValue::fifty, SplitValue::fifty, false), "50/50"},
      {TimelineActionBlockValue::popup(popup), "BR L"},
      {TimelineActionBlockValue::popup(std::nullopt), "Off"},
      {TimelineActionBlockValue::zoom(SourceID::source1, ZoomLevel::oneTwentyFive), "125%"},
      {TimelineActionBlockValue::framing(SourceID::source1, framing), "Fill C 13,-5"},
      {TimelineActionBlockValue::visibility(SourceID::source2, false), "Hidden"},
  };
  for (const auto& c : shortLabels) EXPECT_EQ(shortValueLabel(c.value), c.text);

  // The leading space belongs to the text, so that it can be appended straight after the anchor,
  // as in "Fill C 13,-5".
  EXPECT_EQ(shortFramingPositionLabel(0.126, -0.05), " 13,-5");
  EXPECT_EQ(framingPositionDescription(0.126, -0.05), " position 13, -5");
  // 0.04 % rounds to zero on both axes, and a position of zero is left out altogether.
  EXPECT_EQ(shortFramingPositionLabel(0.0004, 0), "");
  EXPECT_EQ(framingPositionDescription(0.0004, 0), "");
  EXPECT_EQ(shortFramingPositionLabel(0.005, -0.005), " 1,-1") << "halves away from zero";
  EXPECT_EQ(valueDescription(TimelineActionType::framing(SourceID::source1, framing)),
            "Source 1 Fill framing position 13, -5");
  EXPECT_EQ(valueDescription(TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneFifty)), "Source 2 zoom 150%");
}

// Each call draws a new random id, so two shapes with equal times still differ. The kind is left
// at its default, which the tooltip test reads as "Rectangle".
ShapeClip shape(double start, double end, std::int64_t order = 0, ShapeEndBehavior behavior = ShapeEndBehavior::fixed) {
  ShapeClip clip;
  clip.id = Uuid::random();
  clip.startTime = start;
  clip.endTime = end;
  clip.creationOrder = order;
  clip.endBehavior = behavior;
  return clip;
}

TEST_P(LaneRulesTest, ShapeRows) {
  const ShapeClip a = shape(0, 2);
  const ShapeClip b = shape(1, 3);
  const ShapeClip c = shape(2, 4);
  // Handed in backwards, so the order must come from the function. The shape from 0 to 2 takes the
  // first row, the one from 1 to 3 overlaps it and opens a second, and the one from 2 fits behind
  // the first.
  const auto rows = shapeTimelineRows({c, b, a}, 10);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<ShapeClip>{a, c})) << "touching shapes share a row";
  EXPECT_EQ(rows[1], (std::vector<ShapeClip>{b}));

  const ShapeClip linked = shape(1, 1.5, 0, ShapeEndBehavior::linkedToTimelineEnd);
  const ShapeClip later = shape(5, 6);
  // Its stored end of 1.5 does not count: it reaches to 10, so the shape at 5 cannot share its
  // row.
  EXPECT_EQ(shapeTimelineRows({linked, later}, 10).size(), 2u) << "a linked shape blocks its row to the end";
  const ShapeClip first = shape(3, 4, 1);
  const ShapeClip second = shape(3, 4, 2);
  EXPECT_EQ(shapeTimelineRows({second, first}, 10)[0].front(), first) << "equal starts by creation order";
  // Without shapes there is still one row, an empty one.
  EXPECT_EQ(shapeTimelineRows({}, 10).size(), 1u);
}

TEST_P(LaneRulesTest, ShapeSnapping) {
  // 100 points stand for 10 s: 1 point is 0.1 s and the tolerance 8 points is 0.8 s.
  const double W = 100;
  // In order: the timeline's duration of 20 s, the displayed duration of 10 s and the playhead at
  // 6 s.
  const ShapeLaneTimes times{20, 10, 6};
  const ShapeClip s = shape(2, 4);
  struct Case {
    const char* what;
    double got, expected;
  };
  // The shape lasts 2 s, so moving it to 4.1 puts its end at 6.1, which is nearer the playhead
  // than its start; the result 4 puts the end on 6. In the tie, a 1 s shape at 5.5 has its start
  // and end both 0.5 s from 6, and the start wins. Trimming the end of a shape that starts at
  // 19.99 would ask for 20.04 to keep 0.05 s, but the duration of 20 takes precedence. On a track
  // counted as 1 point, 8 points stand for 80 s, so 5.9 snaps to 6.
  const Case cases[] = {
      {"5 points from the playhead: the start snaps", snappedMoveStart(s, 5.5, W, times), 6},
      {"9 points away: no snap", snappedMoveStart(s, 5.1, W, times), 5.1},
      {"the end nearer the playhead wins", snappedMoveStart(s, 4.1, W, times), 4},
      {"a tie goes to the start", snappedMoveStart(shape(0, 1.0), 5.5, W, ShapeLaneTimes{20, 10, 6}), 6},
      {"past the end: stops where its end meets the duration", snappedMoveStart(s, 30, W, times), 18},
      {"before the start: 0", snappedMoveStart(s, -3, W, times), 0},
      {"trim start stops 0.05 s before the end", snappedTrimStart(s, 3.99, W, {20, 10, 10}), 3.95},
      {"trim start stops at 0", snappedTrimStart(s, -1, W, {20, 10, 10}), 0},
      {"trim start snaps to the playhead", snappedTrimStart(s, 2.5, W, {20, 10, 3}), 3},
      {"trim end stops 0.05 s after the start", snappedTrimEnd(s, 1, W, {20, 10, 10}), 2.05},
      {"trim end stops at the duration", snappedTrimEnd(s, 25, W, {20, 10, 0}), 20},
      {"the duration wins a conflict", snappedTrimEnd(shape(19.99, 20), 25, W, {20, 10, 0}), 20},
      {"display duration 0 snaps only exact hits", snappedMoveStart(s, 5.9, W, {20, 0, 6}), 5.9},
      {"a track under 1 point counts as 1", snappedMoveStart(s, 5.9, 0.2, {20, 10, 6}), 6},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-9) << c.what;

  // 5.5 s is 5 points from the playhead at 6 s on this track: the tie case above as well.
  const ShapeTimelineDragPreview move{s.id, ShapeTimelineDragPreview::Operation::move, 35, W};
  // 35 points are 3.5 s, so the start would land on 5.5 and the end on 7.5. The start is within
  // 0.8 s of the playhead and snaps to 6, and the end moves along to keep the length of 2 s.
  EXPECT_EQ(displayedShapeSpan(s, &move, times), (std::pair<double, double>{6, 8}));
  EXPECT_EQ(displayedShapeSpan(s, nullptr, times), (std::pair<double, double>{2, 4}));
  const ShapeTimelineDragPreview trimEnd{s.id, ShapeTimelineDragPreview::Operation::trimEnd, 10, W};
  // 10 points are 1 s, taking the end from 4 to 5. The playhead is 1 s further on, beyond the 0.8
  // s tolerance, so nothing snaps.
  EXPECT_DOUBLE_EQ(draggedEdgeTime(s, trimEnd, times), 5);
}

TEST_P(LaneRulesTest, ShapeTexts) {
  EXPECT_EQ(shapeDragPillText(65.257), "01:05.26");
  EXPECT_EQ(shapeDragPillText(-3), "00:00.00");
  EXPECT_EQ(shapeDragPillText(4.25), "00:04.25");
  // There is no field for hours; the minutes simply run on past 59.
  EXPECT_EQ(shapeDragPillText(3600), "60:00.00");
  EXPECT_EQ(shapeTooltip(shape(1, 4.5), 10), "Rectangle \u2022 1.00s\u20134.50s");
  ShapeClip arrow = shape(1, 4.5, 0, ShapeEndBehavior::linkedToTimelineEnd);
  arrow.kind = ShapeKind::arrow;
  // A linked shape shows the timeline's end, 12.346 rounded to 12.35, in place of its stored 4.5.
  EXPECT_EQ(shapeTooltip(arrow, 12.346), "Arrow \u2022 1.00s\u201312.35s");

  const auto bar = shapeBarPlacement(2, 2.1, 400, 10);
  // At 40 points a second, 2 s is 80 points and the length of 0.1 s just 4, which is raised to 18.
  EXPECT_DOUBLE_EQ(bar.x, 80);
  EXPECT_DOUBLE_EQ(bar.width, 18) << "at least 18 points";
  const auto backwards = shapeBarPlacement(6, 3, 400, 10);
  EXPECT_DOUBLE_EQ(backwards.x, 240);
  EXPECT_DOUBLE_EQ(backwards.width, 18) << "an end before its start: 18 wide at its start";
  // A displayed duration of 0 gives no scale to divide by, so the bar goes to the leading edge.
  EXPECT_DOUBLE_EQ(shapeBarPlacement(6, 8, 400, 0).x, 0);
}

}  // namespace
}  // namespace vorna
