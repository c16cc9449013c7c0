/*
 * Pins down how a composition state and its source framings are written to JSON and read back, and
 * what the percent setter does to both sources. The cases run from the exact default output,
 * through a full round trip, to lenient reading, where absent framings take defaults and positions
 * are clamped, and to strict reading, where a bad value throws DecodingError. Each test builds its
 * own state or text, so they share nothing and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "document/CompositionState.hpp"

namespace vorna {
namespace {

using json::DecodingError;
using json::Json;

// The popup is the tenth, optional key: the default state has none, so the key is left out rather
// than written as null.
TEST(CompositionState, DefaultIsWrittenWithNineKeys) {
  const Json j = json::Coder<CompositionState>::encode(CompositionState::defaultState());
  EXPECT_EQ(j, Json::parse(R"({
    "isInverted": false,
    "source1Framing": {"fitMode": "smart", "anchor": "topCenter", "position": {"x": 0, "y": 0}},
    "source1Percent": 75,
    "source1Visible": true,
    "source1Zoom": 100,
    "source2Framing": {"fitMode": "fill", "anchor": "center", "position": {"x": 0, "y": 0}},
    "source2Percent": 25,
    "source2Visible": true,
    "source2Zoom": 100
  })"));
}

// Most fields are moved off their defaults, so one lost in writing or reading would come back as
// its default and break the equality. The position (-0.25, 1) lies within the clamped range and so
// returns unchanged.
TEST(CompositionState, RoundTripsWithPopup) {
  CompositionState c;
  c.setPercent(SplitValue::fifty, SourceID::source1);
  c.isInverted = true;
  c.popup =
      PopupState{SourceID::source2, SourceID::source2, PopupPosition::topLeft, PopupSize::large, PopupShape::circle};
  c.source2Zoom = ZoomLevel::oneSeventyFive;
  c.source1Framing = {SourceFitMode::fit, SourceAnchor::leftCenter, {-0.25, 1}};
  c.source2Visible = false;
  EXPECT_EQ(json::decodeDocument<CompositionState>(json::encodeDocument(c)), c);
}

TEST(CompositionState, MissingFramingsAndNullPopupTakeDefaults) {
  const auto c = json::decodeDocument<CompositionState>(R"({
    "source1Percent": 75, "source2Percent": 25, "isInverted": false, "popup": null,
    "source1Zoom": 100, "source2Zoom": 100, "source1Visible": true, "source2Visible": true})");
  EXPECT_EQ(c, CompositionState::defaultState());
  // Writing does not mirror what was read: the framings filled in by default are now written out,
  // while the null popup disappears.
  const Json again = json::Coder<CompositionState>::encode(c);
  EXPECT_TRUE(again.contains("source1Framing"));
  EXPECT_TRUE(again.contains("source2Framing"));
  EXPECT_FALSE(again.contains("popup"));
}

// Each axis is held to -1..1 by itself: x -3 becomes -1 while y 0.5 stays. A null or absent
// position reads as the centre, (0, 0).
TEST(SourceFraming, PositionIsClampedOnRead) {
  struct Case {
    const char* position;
    double x;
    double y;
  };
  const Case cases[] = {
      {R"({"x": -3, "y": 0.5})", -1, 0.5},
      {R"({"x": 1.0000001, "y": -1})", 1, -1},
      {R"({"x": -1, "y": 1})", -1, 1},
      {"null", 0, 0},
  };
  for (const auto& c : cases) {
    const auto framing = json::decodeDocument<SourceFraming>(
        std::string(R"({"fitMode": "fit", "anchor": "center", "position": )") + c.position + "}");
    EXPECT_EQ(framing.position.x, c.x) << c.position;
    EXPECT_EQ(framing.position.y, c.y) << c.position;
  }
  const auto noPosition = json::decodeDocument<SourceFraming>(R"({"fitMode": "fill", "anchor": "bottomCenter"})");
  EXPECT_EQ(noPosition.position, (SourceFramePosition{0, 0}));
  // NaN passes through the clamp instead of turning into a bound. It is tried on the function
  // directly, since JSON has no literal for NaN.
  EXPECT_TRUE(std::isnan(clampFramingAxis(std::nan(""))));
}

TEST(CompositionState, RefusesMissingOrOutOfRangeValues) {
  // Lacks source1Percent and source1Visible, which the first three cases add or leave out.
  const std::string base = R"("source2Percent": 25, "isInverted": false, "source1Zoom": 100, "source2Zoom": 100,
                              "source2Visible": true)";
  // Each text has a single fault, so the throw can be traced to it. In the last one the framing
  // has no position, which is allowed, so "stretch" is what gets refused.
  const std::string cases[] = {
      "{" + base + R"(, "source1Percent": 75})",                          // no source1Visible
      "{" + base + R"(, "source1Percent": 30, "source1Visible": true})",  // 30 is no split level
      "{" + base + R"(, "source1Percent": "75", "source1Visible": true})",
      R"({"source1Percent": 75, "source2Percent": 25, "isInverted": false, "source1Zoom": 110, "source2Zoom": 100,
          "source1Visible": true, "source2Visible": true})",
      R"({"source1Percent": 75, "source2Percent": 25, "isInverted": false, "source1Zoom": 100, "source2Zoom": 100,
          "source1Visible": true, "source2Visible": true, "popup": {"primarySource": "source1"}})",
      R"({"source1Percent": 75, "source2Percent": 25, "isInverted": false, "source1Zoom": 100, "source2Zoom": 100,
          "source1Visible": true, "source2Visible": true, "source1Framing": {"fitMode": "stretch", "anchor": "center"}})",
  };
  for (const auto& text : cases) EXPECT_THROW(json::decodeDocument<CompositionState>(text), DecodingError) << text;
}

TEST(CompositionState, SetPercentWritesComplements) {
  struct Case {
    SplitValue value;
    SourceID slot;
    SplitValue source1;
    SplitValue source2;
  };
  const Case cases[] = {
      {SplitValue::zero, SourceID::source2, SplitValue::hundred, SplitValue::zero},
      {SplitValue::twentyFive, SourceID::source1, SplitValue::twentyFive, SplitValue::seventyFive},
      {SplitValue::fifty, SourceID::source2, SplitValue::fifty, SplitValue::fifty},
      {SplitValue::hundred, SourceID::source1, SplitValue::hundred, SplitValue::zero},
  };
  for (const auto& c : cases) {
    CompositionState state;
    // Set beforehand to show that changing the split leaves an open popup in place.
    state.popup = PopupState{};
    state.setPercent(c.value, c.slot);
    EXPECT_EQ(state.source1Percent, c.source1);
    EXPECT_EQ(state.source2Percent, c.source2);
    EXPECT_TRUE(state.popup.has_value());
  }
}

// Reading keeps both percents as they stand, here 100 and 100; the complement is written by
// setPercent, so code using a decoded state cannot derive one percent from the other.
TEST(CompositionState, DecodedPercentsNeedNotSumToHundred) {
  const auto c = json::decodeDocument<CompositionState>(R"({
    "source1Percent": 100, "source2Percent": 100, "isInverted": false,
    "source1Zoom": 200, "source2Zoom": 125, "source1Visible": false, "source2Visible": true})");
  EXPECT_EQ(c.source1Percent, SplitValue::hundred);
  EXPECT_EQ(c.source2Percent, SplitValue::hundred);
  EXPECT_EQ(c.source1Zoom, ZoomLevel::twoHundred);
}

}  // namespace
}  // namespace vorna
