/*
 * Checks where a source picture of a given aspect ratio lands in a slot. The mode is resolved
 * first; the content is then sized to fit inside the slot or cover it, scaled by the zoom, placed
 * by the anchor and shifted by the offset times the overflow. Overflow is half of what the content
 * exceeds the slot by on an axis, and zero where it does not exceed it. Expected values are worked
 * out by hand, with a tolerance where rounding can creep in.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "document/SourceFramingGeometry.hpp"

namespace vorna {
namespace {

constexpr double kWide = 16.0 / 9.0;

void expectRect(const Rect& actual, const Rect& expected, const std::string& what = "") {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

// The defaults centre the content without an offset, so a test names just what it varies.
SourceFraming framing(SourceFitMode mode, SourceAnchor anchor = SourceAnchor::center, double x = 0, double y = 0) {
  return {mode, anchor, {x, y}};
}

// Smart fills while the ratios differ by at most 28 % of the larger one, which makes the rule
// symmetric: 0.72 against 1 gives 0.28 either way round, while 0.71 gives 0.29 and falls back to
// fit. Dividing by the smaller ratio would give 0.39 for the first pair and wrongly fit it.
// Flooring turns -5 and 0.005 into equal ratios, hence fill.
TEST(SourceFitMode, SmartResolvesByHowFarTheRatiosDiffer) {
  struct Case {
    SourceFitMode mode;
    double source;
    double target;
    SourceFitMode expected;
  };
  const Case cases[] = {
      {SourceFitMode::fit, 1, 1, SourceFitMode::fit},
      {SourceFitMode::fill, kWide, 9.0 / 16.0, SourceFitMode::fill},
      {SourceFitMode::smart, kWide, 9.0 / 16.0, SourceFitMode::fit},
      {SourceFitMode::smart, 4.0 / 3.0, 4.0 / 3.0, SourceFitMode::fill},
      {SourceFitMode::smart, 0.72, 1, SourceFitMode::fill},  // exactly 28 % apart: still filled
      {SourceFitMode::smart, 1, 0.72, SourceFitMode::fill},
      {SourceFitMode::smart, 0.71, 1, SourceFitMode::fit},
      {SourceFitMode::smart, 0, 0, SourceFitMode::fill},  // both floored at 0.01
      {SourceFitMode::smart, 0, 1, SourceFitMode::fit},
      {SourceFitMode::smart, -5, 0.005, SourceFitMode::fill},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolved(c.mode, c.source, c.target), c.expected) << c.source << " in " << c.target;
}

// Fitting uses the full width of 360, so the height is 360 * 9 / 16 = 202.5 and the top (640 -
// 202.5) / 2 = 218.75. The covering size is reported even in fit mode: it is what filling would
// need, 640 * 16 / 9 wide.
TEST(SourceFramingGeometry, WideSourceFittedInAPortraitSlot) {
  for (const auto mode : {SourceFitMode::fit, SourceFitMode::smart}) {
    for (const double offset : {-1.0, 0.0, 1.0}) {
      // Without overflow the position changes nothing.
      const auto g = SourceFramingGeometry::compute({0, 0, 360, 640}, kWide,
                                                    framing(mode, SourceAnchor::center, offset, offset), 1);
      EXPECT_EQ(g.mode, SourceFitMode::fit);
      expectRect(g.contentRect, {0, 218.75, 360, 202.5});
      EXPECT_EQ(g.overflowX, 0);
      EXPECT_EQ(g.overflowY, 0);
      EXPECT_NEAR(g.coveringSize.width, 1137.7777777777778, 1e-9);
      EXPECT_NEAR(g.coveringSize.height, 640, 1e-9);
    }
  }
}

// The left edge is -overflow + x * overflow, so x from -1 to 1 pans from one edge to the other
// without baring the slot. The y offset of 1 moves nothing, as the height matches exactly and the
// vertical overflow is 0.
TEST(SourceFramingGeometry, WideSourceFilledInAPortraitSlotPansByTheOverflow) {
  struct Case {
    double x;
    double left;
  };
  const double overflow = (640 * kWide - 360) / 2;  // about 388.9
  const Case cases[] = {
      {1, 0},                   // left edge on the slot's left edge
      {0, -overflow},           // centred
      {-1, 360 - 640 * kWide},  // right edge on the slot's right edge
      {0.5, -overflow / 2},
  };
  for (const auto& c : cases) {
    const auto g = SourceFramingGeometry::compute({0, 0, 360, 640}, kWide,
                                                  framing(SourceFitMode::fill, SourceAnchor::center, c.x, 1), 1);
    EXPECT_EQ(g.mode, SourceFitMode::fill);
    EXPECT_NEAR(g.overflowX, 388.8888888888889, 1e-9);
    EXPECT_EQ(g.overflowY, 0);
    expectRect(g.contentRect, {c.left, 0, 640 * kWide, 640}, "x " + std::to_string(c.x));
    EXPECT_NEAR(g.contentRect.maxX() - g.contentRect.minX(), g.contentSize.width, 1e-9);
  }
}

TEST(SourceFramingGeometry, CameraInASlotOfItsOwnRatioFillsAndZoomOverflowsBothAxes) {
  const auto plain = SourceFramingGeometry::compute({0, 0, 400, 300}, 4.0 / 3.0, framing(SourceFitMode::smart), 1);
  EXPECT_EQ(plain.mode, SourceFitMode::fill);
  expectRect(plain.contentRect, {0, 0, 400, 300});

  // Zoom enlarges the content to 600 x 450 about the centred position, so half the excess, 100 and
  // 75, hangs over on each side.
  const auto zoomed = SourceFramingGeometry::compute({0, 0, 400, 300}, 4.0 / 3.0, framing(SourceFitMode::smart), 1.5);
  EXPECT_NEAR(zoomed.overflowX, 100, 1e-9);  // a quarter of the width
  EXPECT_NEAR(zoomed.overflowY, 75, 1e-9);   // a quarter of the height
  expectRect(zoomed.contentRect, {-100, -75, 600, 450});
  EXPECT_NEAR(zoomed.coveringSize.width, 400, 1e-9);  // the covering size is not zoomed
}

// The anchor sets the top at offset 0: 0 for topCenter, 200 - 800 = -600 for bottomCenter, -300
// for the others. The offset then adds y * 300 without clamping, so rightCenter at -0.5 gives -300
// - 150 = -450.
TEST(SourceFramingGeometry, AnchorsPlaceContentBeforeTheOffset) {
  // A tall source (1:2) filling a wide slot (400 x 200): content 400 x 800, overflow 300 down.
  struct Case {
    SourceAnchor anchor;
    double y;
    double top;
  };
  const Case cases[] = {
      {SourceAnchor::topCenter, 0, 0},     {SourceAnchor::topCenter, 1, 300},  // leaves a gap at the top
      {SourceAnchor::topCenter, -1, -300}, {SourceAnchor::bottomCenter, 0, -600},   {SourceAnchor::center, 0, -300},
      {SourceAnchor::leftCenter, 0, -300}, {SourceAnchor::rightCenter, -0.5, -450},
  };
  for (const auto& c : cases) {
    const auto g =
        SourceFramingGeometry::compute({0, 0, 400, 200}, 0.5, framing(SourceFitMode::fill, c.anchor, 0, c.y), 1);
    EXPECT_EQ(g.overflowY, 300);
    expectRect(g.contentRect, {0, c.top, 400, 800}, std::string(rawValue(c.anchor)) + " y " + std::to_string(c.y));
  }

  // Horizontal anchors with a fitted source that is narrower than the slot.
  const Rect slot(0, 0, 400, 200);
  EXPECT_EQ(
      SourceFramingGeometry::compute(slot, 1, framing(SourceFitMode::fit, SourceAnchor::leftCenter), 1).contentRect,
      Rect(0, 0, 200, 200));
  EXPECT_EQ(
      SourceFramingGeometry::compute(slot, 1, framing(SourceFitMode::fit, SourceAnchor::rightCenter), 1).contentRect,
      Rect(200, 0, 200, 200));
  EXPECT_EQ(
      SourceFramingGeometry::compute(slot, 1, framing(SourceFitMode::fit, SourceAnchor::bottomCenter), 1).contentRect,
      Rect(100, 0, 200, 200));
}

// The content is 1080 x 607.5, so it hangs over by 63.75 vertically and its top lies at 1440 -
// 63.75 = 1376.25. Sizes and overflow have to match those of the same slot at the origin; the
// slot's position may enter the rectangle alone.
TEST(SourceFramingGeometry, ContentRectIsInCanvasCoordinatesOfTheSlot) {
  // The lower slot of the default 75/25 layout on the export canvas.
  const Rect slot(0, 1440, 1080, 480);
  const auto g =
      SourceFramingGeometry::compute(slot, kWide, framing(SourceFitMode::fill, SourceAnchor::center, 0.5, 0), 1);
  const auto local = SourceFramingGeometry::compute({0, 0, 1080, 480}, kWide,
                                                    framing(SourceFitMode::fill, SourceAnchor::center, 0.5, 0), 1);
  EXPECT_EQ(g.mode, local.mode);
  EXPECT_EQ(g.contentSize, local.contentSize);
  EXPECT_EQ(g.overflowX, local.overflowX);
  expectRect(g.contentRect, {local.contentRect.x(), local.contentRect.y() + 1440, local.contentRect.width(),
                             local.contentRect.height()});
}

TEST(SourceFramingGeometry, DegenerateSlotsNeverDivideByZero) {
  // A slot 0.5 point high counts as 1 point high for its ratio: t = 100, far from a square.
  const auto thin = SourceFramingGeometry::compute({0, 0, 100, 0.5}, 1, framing(SourceFitMode::smart), 1);
  // The floor of 1 serves the ratio but not the size: the content still fits the real height of
  // 0.5, which leaves (100 - 0.5) / 2 = 49.75 on the left.
  EXPECT_EQ(thin.mode, SourceFitMode::fit);
  expectRect(thin.contentRect, {49.75, 0, 0.5, 0.5});

  const auto empty = SourceFramingGeometry::compute({0, 0, 0, 0}, kWide, framing(SourceFitMode::fill), 2);
  expectRect(empty.contentRect, {0, 0, 0, 0});

  // A ratio of 0.01 makes the content 640 * 0.01 = 6.4 wide, centred at (360 - 6.4) / 2 = 176.8.
  const auto noRatio = SourceFramingGeometry::compute({0, 0, 360, 640}, 0, framing(SourceFitMode::fit), 1);
  EXPECT_TRUE(std::isfinite(noRatio.contentRect.x()) && std::isfinite(noRatio.contentRect.width()));
  expectRect(noRatio.contentRect, {176.8, 0, 6.4, 640});  // floored to 0.01
}

}  // namespace
}  // namespace vorna
