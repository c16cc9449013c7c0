/*
 * Exercises the mapping between timeline actions, the lanes they are edited on and the values
 * their blocks carry. A lane is derived from an action's type and reads its own value out of a
 * composition. A value, given a lane and a carried composition, turns back into an action. The
 * tests cover each of these steps with tables of cases, and share one composition whose fields are
 * set apart so that a mix-up between fields or sources makes a comparison fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "timeline/TimelineActionBlockValue.hpp"
#include "timeline/TimelineActionLane.hpp"

namespace vorna {
namespace {

using Lane = TimelineActionLane;
using Value = TimelineActionBlockValue;

// Used both inside the composition and in the expected values, so a popup that is carried through
// whole compares equal to it.
const PopupState kPopup{SourceID::source2, SourceID::source1, PopupPosition::topLeft, PopupSize::large,
                        PopupShape::circle};
// Given to source 1 in the composition, while source 2 keeps its default framing, so swapping the
// two sources is noticed.
const SourceFraming kFitLeft{SourceFitMode::fit, SourceAnchor::leftCenter, {0.25, -0.5}};

// Every field away from its default, so that a value taken from the wrong field shows.
CompositionState distinctComposition() {
  // Fields not assigned here keep their defaults, and two of them are relied on below: source 1
  // stays visible, and source 2 has SourceFraming::defaultFor(source2).
  CompositionState c;
  c.source1Percent = SplitValue::fifty;
  c.source2Percent = SplitValue::fifty;
  c.isInverted = true;
  c.popup = kPopup;
  c.source1Zoom = ZoomLevel::oneTwentyFive;
  c.source2Zoom = ZoomLevel::twoHundred;
  c.source1Framing = kFitLeft;
  c.source2Visible = false;
  return c;
}

TEST(TimelineActionLane, ListsEightLanesInBuildOrderWithStableIds) {
  std::vector<std::string> ids;
  // Comparing the whole list pins the order as well as the spelling: a renamed id and two swapped
  // lanes both fail.
  for (const Lane lane : Lane::allCases()) ids.emplace_back(lane.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"layout", "popup", "zoom-source1", "zoom-source2", "framing-source1",
                                           "framing-source2", "visibility-source1", "visibility-source2"}));

  // The two iterators come from two separate calls, so allCases() has to hand out the same
  // container each time. Eight entries left in the set mean that no two lanes compare equal.
  std::unordered_set<Lane> distinct(Lane::allCases().begin(), Lane::allCases().end());
  EXPECT_EQ(distinct.size(), 8u);
  EXPECT_EQ(Lane(), Lane::layout());
  EXPECT_NE(Lane::zoom(SourceID::source1), Lane::zoom(SourceID::source2));
  // Two lanes of the same source must still differ by kind, just as the line above requires two
  // lanes of the same kind to differ by source.
  EXPECT_NE(Lane::zoom(SourceID::source1), Lane::framing(SourceID::source1));
  EXPECT_EQ(Lane::popup().source(), std::nullopt);
  EXPECT_EQ(Lane::visibility(SourceID::source2).source(), SourceID::source2);
}

// The payload plays no part in choosing the lane: a popup action that carries nullopt still
// belongs to the popup lane, and a visibility action for source 2 lands on source 2's lane
// although its flag is false.
TEST(TimelineActionLane, EveryActionBelongsToTheLaneOfItsKindAndSource) {
  const struct {
    TimelineActionType type;
    Lane lane;
  } cases[] = {
      {TimelineActionType::layout(distinctComposition()), Lane::layout()},
      {TimelineActionType::popup(std::nullopt), Lane::popup()},
      {TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneFifty), Lane::zoom(SourceID::source2)},
      {TimelineActionType::framing(SourceID::source1, kFitLeft), Lane::framing(SourceID::source1)},
      {TimelineActionType::visibility(SourceID::source2, false), Lane::visibility(SourceID::source2)},
  };
  for (const auto& c : cases) EXPECT_EQ(Lane::of(c.type), c.lane) << c.lane.id();
}

TEST(TimelineActionLane, ReadsItsValueFromTheComposition) {
  const CompositionState c = distinctComposition();
  const struct {
    Lane lane;
    Value value;
  } cases[] = {
      {Lane::layout(), Value::layout(SplitValue::fifty, SplitValue::fifty, true)},
      {Lane::popup(), Value::popup(kPopup)},
      {Lane::zoom(SourceID::source1), Value::zoom(SourceID::source1, ZoomLevel::oneTwentyFive)},
      {Lane::zoom(SourceID::source2), Value::zoom(SourceID::source2, ZoomLevel::twoHundred)},
      {Lane::framing(SourceID::source1), Value::framing(SourceID::source1, kFitLeft)},
      {Lane::framing(SourceID::source2),
       Value::framing(SourceID::source2, SourceFraming::defaultFor(SourceID::source2))},
      {Lane::visibility(SourceID::source1), Value::visibility(SourceID::source1, true)},
      {Lane::visibility(SourceID::source2), Value::visibility(SourceID::source2, false)},
  };
  // The lane knows which field to read. For example, the zoom lane of source 2 must yield 200 and
  // not source 1's 125.
  for (const auto& e : cases) EXPECT_EQ(e.lane.value(c), e.value) << e.lane.id();
  // A hidden popup is a value in its own right: it differs from a shown one and equals another
  // hidden one.
  EXPECT_NE(Value::popup(std::nullopt), Value::popup(kPopup));
  EXPECT_EQ(Value::popup(std::nullopt), Value::popup(std::nullopt));
}

TEST(TimelineActionBlockValue, TheLaneDecidesTheActionAndTheValueOnlyItsOwnKindsPayload) {
  const CompositionState c = distinctComposition();
  // A copy that differs from the carried composition in the three split fields alone. The layout
  // row therefore also checks that popup, zooms, framing and visibility come through untouched.
  CompositionState resplit = c;
  resplit.source1Percent = SplitValue::hundred;
  resplit.source2Percent = SplitValue::zero;
  resplit.isInverted = false;
  const struct {
    const char* what;
    Lane lane;
    Value value;
    TimelineActionType expected;
  } cases[] = {
      {"a layout value replaces only the split in the carried composition", Lane::layout(),
       Value::layout(SplitValue::hundred, SplitValue::zero, false), TimelineActionType::layout(resplit)},
      {"another value on the layout lane carries the composition unchanged", Lane::layout(),
       Value::zoom(SourceID::source1, ZoomLevel::oneFifty), TimelineActionType::layout(c)},
      {"a hidden popup value hides the popup", Lane::popup(), Value::popup(std::nullopt),
       TimelineActionType::popup(std::nullopt)},
      {"a foreign value on the popup lane keeps the composition's popup", Lane::popup(),
       Value::visibility(SourceID::source1, false), TimelineActionType::popup(kPopup)},
      {"the value's own source is not looked at", Lane::zoom(SourceID::source2),
       Value::zoom(SourceID::source1, ZoomLevel::oneFifty),
       TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneFifty)},
      {"a foreign value on a zoom lane keeps the zoom", Lane::zoom(SourceID::source1), Value::popup(std::nullopt),
       TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneTwentyFive)},
      {"framing", Lane::framing(SourceID::source2), Value::framing(SourceID::source2, kFitLeft),
       TimelineActionType::framing(SourceID::source2, kFitLeft)},
      {"a foreign value on a framing lane keeps the framing", Lane::framing(SourceID::source1),
       Value::layout(SplitValue::zero, SplitValue::hundred, false),
       TimelineActionType::framing(SourceID::source1, kFitLeft)},
      {"visibility", Lane::visibility(SourceID::source2), Value::visibility(SourceID::source2, true),
       TimelineActionType::visibility(SourceID::source2, true)},
      {"a foreign value on a visibility lane keeps the flag", Lane::visibility(SourceID::source2),
       Value::zoom(SourceID::source2, ZoomLevel::oneHundred), TimelineActionType::visibility(SourceID::source2, false)},
  };
  // The lane fixes the kind and the source of the action. The value supplies the payload when its
  // kind matches, otherwise the payload is taken from the composition. So a zoom value of 150 made
  // for source 1 becomes 150 for source 2 on source 2's lane, while a popup value on source 1's
  // zoom lane leaves the composition's 125.
  for (const auto& e : cases) EXPECT_EQ(e.value.actionType(e.lane, c), e.expected) << e.what;
}

}  // namespace
}  // namespace vorna
