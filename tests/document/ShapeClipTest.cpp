/*
 * Pins down when a timed shape is on screen, what outline an arrow gets, and how shapes pass to
 * and from JSON. Small builders feed the visibility table, while arrowClip and kArrowClipJson hold
 * one clip in two forms for the JSON tests. The refusal tests for clips start from that valid
 * document and spoil one key at a time, so a thrown error can be traced to the changed key.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/ShapeClip.hpp"

namespace vorna {
namespace {

using json::DecodingError;
using json::Json;

// Leaves endBehavior at its default, which has to act as fixed: otherwise fixedShape(1, 4) would
// not end at 4 on a timeline of 10.
ShapeClip fixedShape(double start, double end) {
  ShapeClip s;
  s.startTime = start;
  s.endTime = end;
  return s;
}

ShapeClip linkedShape(double start, double end) {
  ShapeClip s = fixedShape(start, end);
  s.endBehavior = ShapeEndBehavior::linkedToTimelineEnd;
  return s;
}

// Two rules meet here. A fixed shape covers its start but not its end, so 2-5 shows at 2 and
// 4.9999 but not at 5. At the timeline's end, a shape that reaches it stays visible, within a
// small tolerance: an end of 9.99995 counts as reaching 10, one of 9.99 does not. On an empty
// timeline, a shape starting at 0 shows at time 0 but not at 0.1.
TEST(ShapeClipVisibility, FollowsTheHalfOpenSpanAndTheTimelineEnd) {
  struct Case {
    const char* what;
    ShapeClip shape;
    double time;
    double duration;
    bool visible;
  };
  const Case cases[] = {
      {"fixed 2-5 at its start", fixedShape(2, 5), 2, 10, true},
      {"fixed 2-5 just before its end", fixedShape(2, 5), 4.9999, 10, true},
      {"fixed 2-5 at its end", fixedShape(2, 5), 5, 10, false},
      {"fixed 2-5 just before its start", fixedShape(2, 5), 1.9999, 10, false},
      {"linked from 2 near the end", linkedShape(2, 3), 9.99, 10, true},
      {"linked from 2 at the end", linkedShape(2, 3), 10, 10, true},
      {"linked from 2 just past the end", linkedShape(2, 3), 10.00005, 10, true},
      {"linked from 2 ignores its endTime", linkedShape(2, 0), 6, 10, true},
      {"fixed ending within tolerance of the end", fixedShape(2, 9.99995), 10, 10, true},
      {"fixed ending before the end", fixedShape(2, 9.99), 10, 10, false},
      {"fixed ending past the end, beyond tolerance", fixedShape(2, 20), 10.001, 10, true},
      {"empty timeline, shape at 0, time 0", fixedShape(0, 0), 0, 0, true},
      {"empty timeline, shape at 0, time 0.1", fixedShape(0, 5), 0.1, 0, false},
      {"empty timeline, shape at 1", fixedShape(1, 5), 0, 0, false},
      {"negative duration counts as empty", linkedShape(-1, 5), -0.5, -3, true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shape.isVisible(c.time, c.duration), c.visible) << c.what;
}

TEST(ShapeClip, EffectiveEndFollowsEndBehavior) {
  EXPECT_EQ(fixedShape(1, 4).effectiveEnd(10), 4);
  EXPECT_EQ(linkedShape(1, 4).effectiveEnd(10), 10);
}

void expectPoints(const std::array<Point, 7>& actual, const std::array<Point, 7>& expected) {
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "point " << i;
  }
}

TEST(ShapeGeometryArrowPath, WorkedExample) {
  const std::array<Point, 7> expected{{
      {100, 109.72},
      {419, 109.72},
      {419, 135.1},
      {500, 100},
      {419, 64.9},
      {419, 90.28},
      {100, 90.28},
  }};
  expectPoints(ShapeGeometry::arrowPath({100, 100}, {500, 100}, 1080), expected);
}

TEST(ShapeGeometryArrowPath, MinimumsGovernSmallCanvases) {
  // S = 100: head length 12, shaft width 4, head width 9.6; pointing straight down.
  const std::array<Point, 7> expected{{
      {48, 10},
      {48, 78},
      {45.2, 78},
      {50, 90},
      {54.8, 78},
      {52, 78},
      {52, 10},
  }};
  expectPoints(ShapeGeometry::arrowPath({50, 10}, {50, 90}, 100), expected);
}

TEST(ShapeGeometryArrowPath, ShortAndZeroLengthArrows) {
  // A short arrow's head is 0.46 of its length.
  const auto shortArrow = ShapeGeometry::arrowPath({0, 0}, {10, 0}, 1080);
  // The head of 81 used on this canvas size would outrun an arrow of length 10, so the cap puts
  // the joint at 5.4.
  EXPECT_NEAR(shortArrow[1].x, 10 - 4.6, 1e-9);
  EXPECT_NEAR(shortArrow[2].x, 10 - 4.6, 1e-9);

  // With start and end equal there is no direction; dividing by the zero length would give NaN,
  // which fails these exact comparisons.
  const auto point = ShapeGeometry::arrowPath({30, 40}, {30, 40}, 1080);
  for (const auto& p : point) {
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
  }
}

// Has to match kArrowClipJson field by field. The fractions are exact in binary, so equality needs
// no tolerance.
ShapeClip arrowClip() {
  ShapeClip s;
  s.id = *Uuid::parse("0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B");
  s.kind = ShapeKind::arrow;
  s.style = ShapeStyle::bordered;
  s.color = ShapeColor::cyan;
  s.geometry = ShapeGeometry::arrow({0.25, 0.5}, {0.75, 0.125});
  s.startTime = 1.5;
  s.endTime = 4;
  s.endBehavior = ShapeEndBehavior::linkedToTimelineEnd;
  s.creationOrder = 3;
  return s;
}

const char* kArrowClipJson = R"({
  "id": "0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B",
  "kind": "arrow", "style": "bordered", "color": "cyan", "endBehavior": "linkedToTimelineEnd",
  "geometry": {"arrow": {"start": {"x": 0.25, "y": 0.5}, "end": {"x": 0.75, "y": 0.125}}},
  "startTime": 1.5, "endTime": 4, "creationOrder": 3
})";

// Each direction is held against the literal text, because a round trip alone would miss a key
// misspelt the same way in both.
TEST(ShapeClipJson, WritesAllNineKeys) {
  EXPECT_EQ(json::Coder<ShapeClip>::encode(arrowClip()), Json::parse(kArrowClipJson));
  EXPECT_EQ(json::decodeDocument<ShapeClip>(kArrowClipJson), arrowClip());
}

TEST(ShapeClipJson, FrameGeometryAndValuesOutsideTheCanvasRoundTripUnchanged) {
  ShapeClip s = arrowClip();
  s.kind = ShapeKind::ellipse;
  s.style = ShapeStyle::pixelated;
  s.geometry = ShapeGeometry::frame({-0.5, 1.25, 2, -0.1});
  s.endBehavior = ShapeEndBehavior::fixed;
  const Json j = json::Coder<ShapeClip>::encode(s);
  EXPECT_EQ(j.at("geometry"), Json::parse(R"({"frame": {"_0": {"x": -0.5, "y": 1.25, "width": 2, "height": -0.1}}})"));
  EXPECT_EQ(json::decodeDocument<ShapeClip>(json::encodeDocument(s)), s);
}

// Each pass spoils a fresh copy, since erasing from full would disturb the loop walking it. Null
// has to fail just as absence does.
TEST(ShapeClipJson, EveryKeyIsRequired) {
  const Json full = Json::parse(kArrowClipJson);
  for (const auto& [key, value] : full.items()) {
    Json missing = full;
    missing.erase(key);
    EXPECT_THROW(json::Coder<ShapeClip>::decode(missing), DecodingError) << key;
    Json null = full;
    null[key] = nullptr;
    EXPECT_THROW(json::Coder<ShapeClip>::decode(null), DecodingError) << key;
  }
}

TEST(ShapeClipJson, RefusesValuesOutsideTheRawValues) {
  const std::pair<const char*, Json> cases[] = {
      {"kind", "Arrow"},         {"kind", "line"},       {"style", "Solid"}, {"color", "green"}, {"color", 2},
      {"endBehavior", "linked"}, {"creationOrder", 1.5}, {"startTime", "1"}, {"id", "0F8E2C1A"},
  };
  for (const auto& [key, value] : cases) {
    Json j = Json::parse(kArrowClipJson);
    j[key] = value;
    EXPECT_THROW(json::Coder<ShapeClip>::decode(j), DecodingError) << key << " = " << value.dump();
  }
}

TEST(ShapeGeometryJson, NeedsExactlyOneCaseKey) {
  for (const char* text : {R"({"frame": {"_0": {"x": 0, "y": 0, "width": 1, "height": 1}},
                                "arrow": {"start": {"x": 0, "y": 0}, "end": {"x": 1, "y": 1}}})",
                           R"({})", R"({"rect": {"_0": {"x": 0, "y": 0, "width": 1, "height": 1}}})"}) {
    // EXPECT_THROW cannot check the message, hence the try and catch. The unknown rect key counts
    // as no case at all, so it gives the same message as the empty object.
    try {
      json::decodeDocument<ShapeGeometry>(text);
      ADD_FAILURE() << text;
    } catch (const DecodingError& e) {
      EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.") << text;
    }
  }
  // Beside one known case, an unknown key is ignored and does not add to the count.
  const auto frame =
      json::decodeDocument<ShapeGeometry>(R"({"frame": {"_0": {"x": 0.1, "y": 0.2, "width": 0.3, "height": 0.4}},
                                              "circle": {}})");
  EXPECT_EQ(frame, ShapeGeometry::frame({0.1, 0.2, 0.3, 0.4}));
}

TEST(ShapeGeometryJson, NestedKeysAreRequired) {
  for (const char* text :
       {R"({"frame": {}})", R"({"frame": {"_0": {"x": 0, "y": 0, "width": 1}}})",
        R"({"arrow": {"start": {"x": 0, "y": 0}}})", R"({"arrow": {"start": {"x": 0}, "end": {"x": 1, "y": 1}}})"})
    EXPECT_THROW(json::decodeDocument<ShapeGeometry>(text), DecodingError) << text;
}

// The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
TEST(ShapeEnums, ListCasesInDeclaredOrderAndConvertRawValues) {
  EXPECT_EQ(allCases<ShapeKind>(), (std::array{ShapeKind::rectangle, ShapeKind::ellipse, ShapeKind::arrow}));
  EXPECT_EQ(allCases<ShapeStyle>(), (std::array{ShapeStyle::solid, ShapeStyle::bordered, ShapeStyle::pixelated}));
  EXPECT_EQ(allCases<ShapeColor>(),
            (std::array{ShapeColor::white, ShapeColor::black, ShapeColor::red, ShapeColor::orange, ShapeColor::cyan}));
  EXPECT_EQ(fromRawValue<ShapeEndBehavior>(std::string_view("linkedToTimelineEnd")),
            ShapeEndBehavior::linkedToTimelineEnd);
  EXPECT_EQ(fromRawValue<ShapeColor>(std::string_view("Red")), std::nullopt);
  EXPECT_EQ(rawValue(ShapeStyle::pixelated), "pixelated");
}

}  // namespace
}  // namespace vorna
