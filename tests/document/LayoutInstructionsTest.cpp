/*
 * Pins how a CompositionState becomes positioned, ordered render instructions, mostly with
 * coordinates worked out on one portrait canvas. The first tests cover settled layouts: two
 * stacked slots, a full-canvas source with a popup over it, and watermark frames. The LayoutBlend
 * tests then take such layouts as start and target for interpolated, which pairs instructions by
 * source, blends frames and zoom scale, and takes the other fields from the target. Frames are
 * compared exactly where the arithmetic comes out whole and through expectRect where margins or
 * ratios bring in fractions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/LayoutInstructions.hpp"

namespace vorna {
namespace {

// The expected numbers below follow from this size. The popup and watermark margin of 59.4, for
// instance, is 5.5 percent of the width and is used on both axes.
constexpr Size kCanvas{1080, 1920};

// Products such as 5.5 percent of 1080 are not exact in binary, so each edge may differ by up to
// 1e-9. The text in what names the table row when a check fails.
void expectRect(const Rect& actual, const Rect& expected, const std::string& what = "") {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

// Apart from the popup the composition stays as default-constructed, so tests change the other
// fields afterwards when they matter.
CompositionState withPopup(PopupState popup) {
  CompositionState c;
  c.popup = popup;
  return c;
}

TEST(LayoutInstructions, DefaultCompositionOnTheExportCanvas) {
  const LayoutInstructions layout(CompositionState::defaultState(), kCanvas);
  EXPECT_EQ(layout.canvasSize, kCanvas);
  ASSERT_EQ(layout.sources.size(), 2u);

  const auto& top = layout.sources[0];
  EXPECT_EQ(top.sourceID, SourceID::source1);
  // The first slot takes 75 percent of 1920, which is 1440, and the second starts there with the
  // remaining 480.
  EXPECT_EQ(top.frame, Rect(0, 0, 1080, 1440));
  EXPECT_EQ(top.zIndex, 0);
  EXPECT_EQ(top.shape, LayoutSourceShape::rectangle());
  EXPECT_EQ(top.zoomLevel, ZoomLevel::oneHundred);
  EXPECT_EQ(top.zoomScale, 1.0);
  EXPECT_EQ(top.framing, SourceFraming::defaultFor(SourceID::source1));
  EXPECT_TRUE(top.isVisible);

  const auto& bottom = layout.sources[1];
  EXPECT_EQ(bottom.sourceID, SourceID::source2);
  EXPECT_EQ(bottom.frame, Rect(0, 1440, 1080, 480));
  EXPECT_EQ(bottom.zIndex, 1);
  EXPECT_EQ(bottom.framing, SourceFraming::defaultFor(SourceID::source2));

  // The safe zone is inset by 8 percent of the width on the left and right (86.4) and 7.5 percent
  // of the height at the top and bottom (144).
  expectRect(layout.safeZoneFrame, {86.4, 144, 907.2, 1632});
}

TEST(LayoutInstructions, StackedSlotsFollowPositionPercents) {
  struct Slot {
    SourceID source;
    Rect frame;
    // The number of the slot, not the index in the result: a source alone in the second slot still
    // has 1.
    double zIndex;
  };
  // The percents belong to positions: source1Percent sizes the first slot even when inversion puts
  // source2 there. With 75 and 25 inverted, source2 gets the upper 1440 and source1 the lower 480.
  // A slot of zero percent yields no instruction.
  struct Case {
    const char* what;
    SplitValue source1Percent;
    SplitValue source2Percent;
    bool inverted;
    std::vector<Slot> expected;
  };
  const std::vector<Case> cases = {
      {"inverted: the top slot keeps 75 percent",
       SplitValue::seventyFive,
       SplitValue::twentyFive,
       true,
       {{SourceID::source2, {0, 0, 1080, 1440}, 0}, {SourceID::source1, {0, 1440, 1080, 480}, 1}}},
      {"an empty first slot moves nothing",
       SplitValue::zero,
       SplitValue::hundred,
       false,
       {{SourceID::source2, {0, 0, 1080, 1920}, 1}}},
      {"an empty second slot",
       SplitValue::hundred,
       SplitValue::zero,
       true,
       {{SourceID::source2, {0, 0, 1080, 1920}, 0}}},
      {"percents over 100 reach below the canvas",
       SplitValue::hundred,
       SplitValue::fifty,
       false,
       {{SourceID::source1, {0, 0, 1080, 1920}, 0}, {SourceID::source2, {0, 1920, 1080, 960}, 1}}},
      {"both empty", SplitValue::zero, SplitValue::zero, false, {}},
  };
  for (const auto& c : cases) {
    CompositionState composition;
    // The fields are assigned one by one so that a row can hold shares that do not add up to 100,
    // such as 100 and 50, or 0 and 0.
    composition.source1Percent = c.source1Percent;
    composition.source2Percent = c.source2Percent;
    composition.isInverted = c.inverted;
    const LayoutInstructions layout(composition, kCanvas);
    // A wrong count ends the test here, before the loop could index past the end of the list.
    ASSERT_EQ(layout.sources.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(layout.sources[i].sourceID, c.expected[i].source) << c.what;
      EXPECT_EQ(layout.sources[i].frame, c.expected[i].frame) << c.what;
      EXPECT_EQ(layout.sources[i].zIndex, c.expected[i].zIndex) << c.what;
    }
  }
}

TEST(LayoutInstructions, StackedSlotsStartAtTheCanvasRectangle) {
  CompositionState composition;
  composition.setPercent(SplitValue::fifty, SourceID::source1);
  composition.source2Zoom = ZoomLevel::oneFifty;
  composition.source2Visible = false;  // a hidden source keeps its frame
  // The slots are offset by the rectangle's origin: half of 200 is 100, so the second one starts
  // at 20 + 100 = 120 and both keep x = 10.
  const auto sources = LayoutInstructions::stackedInstructions(composition, Rect(10, 20, 100, 200));
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].frame, Rect(10, 20, 100, 100));
  EXPECT_EQ(sources[1].frame, Rect(10, 120, 100, 100));
  EXPECT_EQ(sources[1].zoomLevel, ZoomLevel::oneFifty);
  EXPECT_EQ(sources[1].zoomScale, 1.5);
  EXPECT_FALSE(sources[1].isVisible);
}

TEST(LayoutInstructions, ZoomScaleIsTheLevelOverAHundred) {
  // Each scale is a sum of powers of two and so exact in a double, which is why the comparison
  // needs no tolerance.
  const std::pair<ZoomLevel, double> cases[] = {
      {ZoomLevel::oneHundred, 1.0},      {ZoomLevel::oneTwentyFive, 1.25}, {ZoomLevel::oneFifty, 1.5},
      {ZoomLevel::oneSeventyFive, 1.75}, {ZoomLevel::twoHundred, 2.0},
  };
  for (const auto& [level, scale] : cases) {
    CompositionState composition;
    composition.source1Zoom = level;
    EXPECT_EQ(LayoutInstructions(composition, kCanvas).sources.at(0).zoomScale, scale);
  }
}

TEST(LayoutInstructions, PopupFramesOnTheExportCanvas) {
  struct Case {
    PopupPosition position;
    PopupSize size;
    PopupShape shape;
    Rect expected;
  };
  // Small, medium and large are 20, 30 and 40 percent of the canvas width. A rounded rectangle is
  // 16:9 and a circle's frame is square. Medium at the bottom right is 324 wide and 324 * 9 / 16 =
  // 182.25 high, so x = 1080 - 59.4 - 324 = 696.6 and y = 1920 - 59.4 - 182.25 = 1678.35. The
  // centred one has no margin: (1080 - 432) / 2 = 324.
  const Case cases[] = {
      {PopupPosition::bottomRight, PopupSize::medium, PopupShape::roundedRectangle, {696.6, 1678.35, 324, 182.25}},
      {PopupPosition::center, PopupSize::large, PopupShape::circle, {324, 744, 432, 432}},
      {PopupPosition::topLeft, PopupSize::small, PopupShape::roundedRectangle, {59.4, 59.4, 216, 121.5}},
      {PopupPosition::topRight, PopupSize::small, PopupShape::circle, {804.6, 59.4, 216, 216}},
      {PopupPosition::bottomLeft, PopupSize::large, PopupShape::roundedRectangle, {59.4, 1617.6, 432, 243}},
  };
  const Rect canvas(0, 0, kCanvas.width, kCanvas.height);
  for (const auto& c : cases) {
    const std::string what{rawValue(c.position)};
    expectRect(LayoutInstructions::popupFrame(c.position, c.size, c.shape, canvas), c.expected, what);
    // The popup frame is relative to the canvas rectangle it is given.
    const Rect shifted = LayoutInstructions::popupFrame(c.position, c.size, c.shape, Rect(100, 50, 1080, 1920));
    // Only the origin moves with the rectangle; the size depends on its width, which is the same
    // in both calls.
    expectRect(shifted, {c.expected.x() + 100, c.expected.y() + 50, c.expected.width(), c.expected.height()}, what);
  }
}

TEST(LayoutInstructions, PopupLayoutIgnoresSplitAndInversion) {
  CompositionState composition = withPopup({SourceID::source1, SourceID::source2, PopupPosition::bottomRight,
                                            PopupSize::medium, PopupShape::roundedRectangle});
  // In a stacked layout a zero share would drop source1 and inversion would swap the order. With a
  // popup, source1 still fills the canvas as the first instruction, while zoom and visibility keep
  // applying per source.
  composition.setPercent(SplitValue::zero, SourceID::source1);
  composition.isInverted = true;
  composition.source2Zoom = ZoomLevel::twoHundred;
  composition.source1Visible = false;
  const LayoutInstructions layout(composition, kCanvas);
  ASSERT_EQ(layout.sources.size(), 2u);
  EXPECT_EQ(layout.sources[0].sourceID, SourceID::source1);
  EXPECT_EQ(layout.sources[0].frame, Rect(0, 0, 1080, 1920));
  EXPECT_EQ(layout.sources[0].shape, LayoutSourceShape::rectangle());
  EXPECT_EQ(layout.sources[0].zIndex, 0);
  EXPECT_FALSE(layout.sources[0].isVisible);
  EXPECT_EQ(layout.sources[1].sourceID, SourceID::source2);
  expectRect(layout.sources[1].frame, {696.6, 1678.35, 324, 182.25});
  EXPECT_EQ(layout.sources[1].shape, LayoutSourceShape::roundedRectangle(0.25));
  EXPECT_EQ(layout.sources[1].zIndex, 1);
  EXPECT_EQ(layout.sources[1].zoomScale, 2.0);
  expectRect(layout.safeZoneFrame, {86.4, 144, 907.2, 1632});

  // With the roles swapped, source2 comes first and source1 floats: the order follows the popup's
  // two sources, not their numbering.
  const LayoutInstructions circle(
      withPopup({SourceID::source2, SourceID::source1, PopupPosition::center, PopupSize::large, PopupShape::circle}),
      kCanvas);
  EXPECT_EQ(circle.sources[0].sourceID, SourceID::source2);
  EXPECT_EQ(circle.sources[1].sourceID, SourceID::source1);
  EXPECT_EQ(circle.sources[1].shape, LayoutSourceShape::circle());
  expectRect(circle.sources[1].frame, {324, 744, 432, 432});
}

TEST(LayoutInstructions, PopupOfOneSourceOverItself) {
  const LayoutInstructions layout(withPopup({SourceID::source1, SourceID::source1, PopupPosition::bottomRight,
                                             PopupSize::medium, PopupShape::roundedRectangle}),
                                  kCanvas);
  // Two instructions can carry the same sourceID, so the ID does not identify one entry of the
  // list.
  ASSERT_EQ(layout.sources.size(), 2u);
  EXPECT_EQ(layout.sources[0].sourceID, SourceID::source1);
  EXPECT_EQ(layout.sources[0].frame, Rect(0, 0, 1080, 1920));
  EXPECT_EQ(layout.sources[1].sourceID, SourceID::source1);
  expectRect(layout.sources[1].frame, {696.6, 1678.35, 324, 182.25});
}

TEST(LayoutInstructions, WatermarkFrames) {
  struct Case {
    const char* what;
    WatermarkPlacement placement;
    double sizePercent;
    // Width over height of the image; values below 0.01 count as 0.01.
    double ratio;
    Rect expected;
  };
  // The width is sizePercent of the canvas width, at most half of it, and the height follows from
  // the ratio, at most 15 percent of the canvas height (288). The tall image would be 162 wide and
  // 324 high; the limit makes it 288 high and so 288 * 0.5 = 144 wide. A ratio of 0 ends as 288 *
  // 0.01 = 2.88 wide.
  const Case cases[] = {
      {"wide image", WatermarkPlacement::bottomRight, 15, 2, {858.6, 1779.6, 162, 81}},
      {"tall image hits the height limit", WatermarkPlacement::bottomRight, 15, 0.5, {876.6, 1572.6, 144, 288}},
      {"width limited to half the canvas", WatermarkPlacement::bottomCenter, 80, 10, {270, 1806.6, 540, 54}},
      {"top left", WatermarkPlacement::topLeft, 15, 2, {59.4, 59.4, 162, 81}},
      {"top centre", WatermarkPlacement::topCenter, 15, 2, {459, 59.4, 162, 81}},
      {"top right", WatermarkPlacement::topRight, 15, 2, {858.6, 59.4, 162, 81}},
      {"bottom left", WatermarkPlacement::bottomLeft, 15, 2, {59.4, 1779.6, 162, 81}},
      {"ratio floored at 0.01", WatermarkPlacement::topLeft, 15, 0, {59.4, 59.4, 2.88, 288}},
      {"negative ratio floored", WatermarkPlacement::topLeft, 15, -4, {59.4, 59.4, 2.88, 288}},
  };
  for (const auto& c : cases)
    expectRect(LayoutInstructions::watermarkFrame(c.placement, c.sizePercent, kCanvas, c.ratio), c.expected, c.what);
}

TEST(LayoutSourceShape, EqualityComparesTheRatioOfRoundedRectanglesOnly) {
  EXPECT_EQ(LayoutSourceShape::roundedRectangle(0.25), LayoutSourceShape::roundedRectangle(0.25));
  // The ratio is compared without a tolerance, so even a tiny difference makes two shapes unequal.
  EXPECT_NE(LayoutSourceShape::roundedRectangle(0.25), LayoutSourceShape::roundedRectangle(0.2500001));
  // The kind counts as well: a rounded rectangle with ratio 0 is not equal to a plain one.
  EXPECT_NE(LayoutSourceShape::roundedRectangle(0), LayoutSourceShape::rectangle());
  EXPECT_NE(LayoutSourceShape::circle(), LayoutSourceShape::rectangle());
  EXPECT_EQ(LayoutSourceShape::circle(), LayoutSourceShape::circle());
}

// The settled default layout and the layout with a medium popup at the bottom right, which
// the tests blend between.
class LayoutBlend : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so both layouts start fresh every time.
  LayoutInstructions stacked{CompositionState::defaultState(), kCanvas};
  LayoutInstructions popup{withPopup({SourceID::source1, SourceID::source2, PopupPosition::bottomRight,
                                      PopupSize::medium, PopupShape::roundedRectangle}),
                           kCanvas};
};

TEST_F(LayoutBlend, FramesMoveFromStartToTargetWhileOtherFieldsAreTheTargets) {
  struct Case {
    double progress;
    Rect primary;
    Rect floating;
  };
  // Each of x, y, width and height is blended linearly on its own. Halfway, the floating frame has
  // y = (1440 + 1678.35) / 2 = 1559.175 and width = (1080 + 324) / 2 = 702.
  const Case cases[] = {
      {0, {0, 0, 1080, 1440}, {0, 1440, 1080, 480}},
      {0.5, {0, 0, 1080, 1680}, {348.3, 1559.175, 702, 331.125}},
      {1, {0, 0, 1080, 1920}, {696.6, 1678.35, 324, 182.25}},
  };
  for (const auto& c : cases) {
    const auto blended = LayoutInstructions::interpolated(stacked.sources, popup.sources, c.progress);
    ASSERT_EQ(blended.size(), 2u);
    const std::string what = "progress " + std::to_string(c.progress);
    EXPECT_EQ(blended[0].sourceID, SourceID::source1);
    expectRect(blended[0].frame, c.primary, what);
    EXPECT_EQ(blended[1].sourceID, SourceID::source2);
    expectRect(blended[1].frame, c.floating, what);
    // Shape and stacking order are the target's from the first frame.
    EXPECT_EQ(blended[1].shape, LayoutSourceShape::roundedRectangle(0.25)) << what;
    EXPECT_EQ(blended[1].zIndex, 1) << what;
  }
}

TEST_F(LayoutBlend, ZoomScaleBlendsButLevelFramingAndVisibilityDoNot) {
  CompositionState target = CompositionState::defaultState();
  target.source1Zoom = ZoomLevel::twoHundred;
  target.source1Framing.position = {1, -1};
  target.source1Visible = false;
  const LayoutInstructions to(target, kCanvas);
  const double progress[] = {0, 0.5, 1};
  // The scale runs from 1 to 2 while zoomLevel is twoHundred from progress 0 on, so during a blend
  // the scale cannot be derived from the level.
  const double expectedScale[] = {1, 1.5, 2};
  for (int i = 0; i < 3; ++i) {
    const auto blended = LayoutInstructions::interpolated(stacked.sources, to.sources, progress[i]);
    EXPECT_EQ(blended[0].zoomScale, expectedScale[i]);
    EXPECT_EQ(blended[0].zoomLevel, ZoomLevel::twoHundred);
    EXPECT_EQ(blended[0].framing.position, (SourceFramePosition{1, -1}));
    EXPECT_FALSE(blended[0].isVisible);
  }
  // At progress 1 the result must equal the target in every compared field, with no rounding left
  // over.
  EXPECT_EQ(LayoutInstructions::interpolated(stacked.sources, to.sources, 1), to.sources);
}

TEST_F(LayoutBlend, SourcesWithoutPartnerAreTakenOrDropped) {
  CompositionState onlySource2;
  // Giving source2 the whole height leaves source1 without a slot, so the list has a single entry.
  onlySource2.setPercent(SplitValue::hundred, SourceID::source2);
  const LayoutInstructions start(onlySource2, kCanvas);
  ASSERT_EQ(start.sources.size(), 1u);

  // source1 has no start instruction: drawn at its target frame at once.
  const auto appearing = LayoutInstructions::interpolated(start.sources, stacked.sources, 0.5);
  ASSERT_EQ(appearing.size(), 2u);
  EXPECT_EQ(appearing[0], stacked.sources[0]);
  // source2 is at index 0 in the start and index 1 in the target, so partners are found by
  // sourceID and not by position. Its frame goes from the full canvas to the lower 480: y = (0 +
  // 1440) / 2 = 720 and height = (1920 + 480) / 2 = 1200.
  expectRect(appearing[1].frame, {0, 720, 1080, 1200});

  // source1 has no target instruction: dropped.
  const auto vanishing = LayoutInstructions::interpolated(stacked.sources, start.sources, 0.5);
  ASSERT_EQ(vanishing.size(), 1u);
  EXPECT_EQ(vanishing[0].sourceID, SourceID::source2);
  expectRect(vanishing[0].frame, {0, 720, 1080, 1200});
}

TEST_F(LayoutBlend, OneSourceTwiceBlendsBothFromItsFirstStartInstruction) {
  const LayoutInstructions target(
      withPopup({SourceID::source1, SourceID::source1, PopupPosition::topLeft, PopupSize::small, PopupShape::circle}),
      kCanvas);
  const auto blended = LayoutInstructions::interpolated(stacked.sources, target.sources, 0.5);
  ASSERT_EQ(blended.size(), 2u);
  expectRect(blended[0].frame, {0, 0, 1080, 1680});
  // The start list has source1 once, at 1080 by 1440, and both target entries begin there. The
  // popup's target is 216 square at 59.4, so halfway it is (1080 + 216) / 2 = 648 wide, (1440 +
  // 216) / 2 = 828 high and offset by 29.7.
  expectRect(blended[1].frame, {29.7, 29.7, 648, 828});
}

TEST_F(LayoutBlend, OutputIsStablySortedByZIndex) {
  auto to = popup.sources;
  std::swap(to[0], to[1]);  // zIndex 1 first
  LayoutRenderInstruction extra = to[1];
  extra.zIndex = 1;  // equal to the first one's: keeps its place after it
  to.push_back(extra);
  // The empty start list leaves no entry with a partner, so each keeps its target values at any
  // progress and whole instructions can be compared. Input order 1, 0, 1 has to come out as 0, 1,
  // 1 with the two equal ones in their original order.
  const auto blended = LayoutInstructions::interpolated({}, to, 0.3);
  ASSERT_EQ(blended.size(), 3u);
  EXPECT_EQ(blended[0].zIndex, 0);
  EXPECT_EQ(blended[1], to[0]);
  EXPECT_EQ(blended[2], extra);
}

TEST_F(LayoutBlend, WholeLayoutsTakeTheTargetsCanvasAndSafeZone) {
  const LayoutInstructions smaller(CompositionState::defaultState(), Size{360, 640});
  const auto blended = LayoutInstructions::interpolated(smaller, popup, 0.5);
  EXPECT_EQ(blended.canvasSize, kCanvas);
  EXPECT_EQ(blended.safeZoneFrame, popup.safeZoneFrame);
  // The start frames are used as they are, in the smaller canvas's units, and not scaled up to the
  // target canvas first. source1 therefore starts 360 wide and is (360 + 1080) / 2 = 720 wide
  // halfway.
  EXPECT_EQ(blended.sources, LayoutInstructions::interpolated(smaller.sources, popup.sources, 0.5));
  EXPECT_EQ(LayoutInstructions::interpolated(stacked, popup, 1).canvasSize, popup.canvasSize);
}

}  // namespace
}  // namespace vorna
