/*
 * Checks the normaliser, which sorts actions into edit order, keeps one action for each lane and
 * millisecond and drops those that change nothing. Most tests are tables of small action lists
 * whose ids begin with different letters, so an expected order can be compared as a short string
 * such as "BAC". Edit order and keys are also tested alone, because the result for near-coincident
 * times depends on both. The last test, in its own block, ties the compact millisecond key to the
 * text it stands for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ActionFixtures.hpp"
#include "timeline/ActionNormalizer.hpp"
#include "timeline/TimeText.hpp"

namespace vorna {
namespace {

using namespace vorna::testing;

// names() prints only the first character, so the leading letters must stay distinct.
const Uuid kA = uuid("A0000000-0000-4000-8000-00000000000A");
const Uuid kB = uuid("B0000000-0000-4000-8000-00000000000B");
const Uuid kC = uuid("C0000000-0000-4000-8000-00000000000C");
const Uuid kD = uuid("D0000000-0000-4000-8000-00000000000D");
const Uuid kE = uuid("E0000000-0000-4000-8000-00000000000E");

const PopupState kPopup{SourceID::source1, SourceID::source2, PopupPosition::center, PopupSize::small,
                        PopupShape::circle};
const SourceFraming kFit{SourceFitMode::fit, SourceAnchor::center, {0, 0}};

TimelineAction zoom1(const Uuid& id, double t, ZoomLevel level) { return zoomAction(id, t, SourceID::source1, level); }

std::vector<Uuid> ids(const std::vector<TimelineAction>& actions) {
  std::vector<Uuid> result;
  for (const TimelineAction& a : actions) result.push_back(a.id);
  return result;
}

// The list {kB, kA} gives "BA", which makes a failed order readable at a glance.
std::string names(const std::vector<Uuid>& list) {
  std::string text;
  for (const Uuid& id : list) text += id.toString().substr(0, 1);
  return text;
}

// Used as a layout action that also changes source 1's framing, so that it can stand at one time
// beside a framing action of the same source.
CompositionState withFraming(const SourceFraming& framing) {
  CompositionState c;
  c.source1Framing = framing;
  return c;
}

TEST(ActionNormaliser, KeepsOneChangingActionPerLaneAndMillisecond) {
  // Times share a key when they round to the same millisecond: 5.0000 and 5.0004 both give 5.000,
  // but 5.0006 gives 5.001. Within a key the last in edit order stays, and as 5.00010 and 5.00005
  // are too close to be ordered by time, input order decides there. In the case with one id twice,
  // the action at 4 s is judged without the one at 2 s, so it is measured against the base's 100 %
  // and both stay.
  const struct {
    const char* what;
    std::vector<TimelineAction> input;
    std::vector<Uuid> expected;
  } cases[] = {
      {"an empty list stays empty", {}, {}},
      {"an action at 0 s survives though it changes nothing", {zoom1(kA, 0, ZoomLevel::oneHundred)}, {kA}},
      {"so does one before the start", {zoom1(kA, -1, ZoomLevel::oneHundred)}, {kA}},
      {"a zoom that sets the zoom in force is dropped", {zoom1(kA, 5, ZoomLevel::oneHundred)}, {}},
      {"hiding a hidden popup is dropped", {popupAction(kA, 3, std::nullopt)}, {}},
      {"a layout action that changes nothing survives", {layoutAction(kA, 5, kBase)}, {kA}},
      {"a repeated value is dropped, the first survives",
       {zoom1(kA, 2, ZoomLevel::oneFifty), zoom1(kB, 3, ZoomLevel::oneFifty)},
       {kA}},
      {"of one key the later timestamp wins",
       {zoom1(kA, 5.0000, ZoomLevel::oneFifty), zoom1(kB, 5.0004, ZoomLevel::oneSeventyFive)},
       {kB}},
      {"of one key the later timestamp wins whatever the input order",
       {zoom1(kB, 5.0004, ZoomLevel::oneSeventyFive), zoom1(kA, 5.0000, ZoomLevel::oneFifty)},
       {kB}},
      {"of one key within the tolerance the later input wins",
       {zoom1(kA, 5.00010, ZoomLevel::oneFifty), zoom1(kB, 5.00005, ZoomLevel::oneSeventyFive)},
       {kB}},
      {"of one key within the tolerance the later input wins, reversed",
       {zoom1(kB, 5.00005, ZoomLevel::oneSeventyFive), zoom1(kA, 5.00010, ZoomLevel::oneFifty)},
       {kA}},
      {"neighbouring milliseconds are different keys",
       {zoom1(kA, 5.0004, ZoomLevel::oneFifty), zoom1(kB, 5.0006, ZoomLevel::oneSeventyFive)},
       {kA, kB}},
      {"lanes at one time come out in lane-id order",
       {zoom1(kA, 2, ZoomLevel::oneFifty), visibilityAction(kB, 2, SourceID::source1, false),
        popupAction(kC, 2, kPopup), layoutAction(kD, 2, withFraming(kFit)),
        framingAction(kE, 2, SourceID::source1, kFit)},
       {kE, kD, kC, kB, kA}},
      {"equivalent survivors of two keys keep the order their keys first came",
       {zoom1(kA, 5.00051, ZoomLevel::oneFifty), zoom1(kB, 5.00049, ZoomLevel::oneSeventyFive)},
       {kA, kB}},
      {"equivalent survivors of two keys keep the order their keys first came, reversed",
       {zoom1(kB, 5.00049, ZoomLevel::oneSeventyFive), zoom1(kA, 5.00051, ZoomLevel::oneFifty)},
       {kB, kA}},
      {"the value before leaves out every action of the same id",
       {zoom1(kA, 2, ZoomLevel::oneFifty), zoom1(kA, 4, ZoomLevel::oneFifty)},
       {kA, kA}},
      {"a third action in the run leaves the key to the later input within the tolerance",
       {layoutAction(kA, 1.00037, kBase), zoom1(kB, 1.00049, ZoomLevel::twoHundred),
        zoom1(kC, 1.00046, ZoomLevel::oneFifty)},
       {kA, kC}},
  };
  for (const auto& c : cases) {
    const auto result = normalizedActions(c.input, kBase);
    EXPECT_EQ(names(ids(result)), names(c.expected)) << c.what;
    // Normalising may only drop actions, never add them.
    EXPECT_LE(result.size(), c.input.size()) << c.what;
  }
}

// The key rounds 1.23456 to 1.235, but the surviving action keeps its exact time. The output is in
// time order, so the popup at 1.23456 comes before the zoom at 3, though the input has them the
// other way round.
TEST(ActionNormaliser, KeepsTheSurvivorsWhole) {
  const std::vector<TimelineAction> input{zoom1(kB, 3, ZoomLevel::oneFifty), popupAction(kA, 1.23456, kPopup)};
  EXPECT_EQ(normalizedActions(input, kBase), (std::vector<TimelineAction>{input[1], input[0]}));
}

// One action, two answers: setting 150 % changes nothing when the base is already at 150 %, and
// does when it is at 100 %. actionChangesLane is given the full list with the action itself in it,
// and must not count that action as the value before.
TEST(ActionNormaliser, JudgesAgainstTheBase) {
  CompositionState zoomed = kBase;
  zoomed.source1Zoom = ZoomLevel::oneFifty;
  const std::vector<TimelineAction> input{zoom1(kA, 4, ZoomLevel::oneFifty)};
  EXPECT_TRUE(normalizedActions(input, zoomed).empty());
  EXPECT_FALSE(actionChangesLane(input[0], input, zoomed));
  EXPECT_TRUE(actionChangesLane(input[0], input, kBase));
}

// The lane follows the time rounded to three decimals. A tiny negative time keeps its sign, so
// "-0.000" and "0.000" are different keys.
TEST(ActionNormaliser, KeysAreTheMillisecondAndTheLane) {
  EXPECT_EQ(normalizerKey(zoom1(kA, 12.3456, ZoomLevel::oneFifty)), "12.346-zoom-source1");
  EXPECT_EQ(normalizerKey(popupAction(kA, -0.00001, std::nullopt)), "-0.000-popup");
  EXPECT_EQ(normalizerKey(visibilityAction(kA, 300, SourceID::source2, true)), "300.000-visibility-source2");
}

TEST(ActionNormaliser, EditOrderIsTheStableSortWhereverItIsAStrictWeakOrder) {
  // A layout action, then two zooms of one lane: the zooms are equivalent and keep their
  // input order even when the later input is the earlier time; the layout action comes first
  // by time against the one and by lane against the other.
  const TimelineAction layout = layoutAction(kA, 1.00037, kBase);
  // This zoom lies 0.00012 s after the layout action and is ordered by time. The next one lies
  // only 0.00009 s after it and is ordered by lane id, where "layout" comes before "zoom". The two
  // zooms are 0.00003 s apart in one lane, so neither precedes the other.
  const TimelineAction zoomLate = zoom1(kB, 1.00049, ZoomLevel::twoHundred);
  const TimelineAction zoomEarly = zoom1(kC, 1.00046, ZoomLevel::oneFifty);
  const struct {
    const char* what;
    std::vector<TimelineAction> input;
    std::vector<Uuid> expected;
  } cases[] = {
      {"later time first in the input", {layout, zoomLate, zoomEarly}, {kA, kB, kC}},
      {"earlier time first in the input", {zoomEarly, layout, zoomLate}, {kA, kC, kB}},
      {"a popup within the tolerance of only the first goes by lane there",
       {zoomLate, popupAction(kD, 1.00030, kPopup), layout},
       {kA, kD, kB}},
      {"apart by more than the tolerance: by time, whatever the lanes",
       {zoom1(kA, 2.0002, ZoomLevel::oneFifty), framingAction(kB, 2.0, SourceID::source1, kFit),
        popupAction(kC, 2.0001, kPopup)},
       {kB, kC, kA}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(ids(sortedByEditOrder(c.input))), names(c.expected)) << c.what;
}

TEST(ActionNormaliser, EditOrderIsDeterministicAlongAChainOfNearTimes) {
  // zoom < framing by time, framing < popup and popup < zoom by lane: no order satisfies all
  // three. Each input still has one result, the same on every call: the cluster is taken in
  // input order and insertion-sorted.
  const TimelineAction zoom = zoom1(kA, 0, ZoomLevel::oneFifty);
  const TimelineAction popup = popupAction(kB, 0.00008, kPopup);
  const TimelineAction framing = framingAction(kC, 0.00016, SourceID::source1, kFit);
  // The expectations below make sense only while these three relations form a circle, so the test
  // stops here if one of them no longer holds.
  ASSERT_TRUE(editOrderPrecedes(zoom, framing));
  ASSERT_TRUE(editOrderPrecedes(framing, popup));
  ASSERT_TRUE(editOrderPrecedes(popup, zoom));
  // Each new action moves forward from the back while it precedes its neighbour. For zoom, popup,
  // framing: popup passes zoom, giving BA; framing does not precede zoom and stays last, giving
  // BAC, although it would precede popup. Another input order ends in another, equally fixed
  // result.
  const struct {
    std::vector<TimelineAction> input;
    std::vector<Uuid> expected;
  } cases[] = {
      {{zoom, popup, framing}, {kB, kA, kC}},
      {{framing, zoom, popup}, {kA, kC, kB}},
      {{popup, framing, zoom}, {kC, kB, kA}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(ids(sortedByEditOrder(c.input))), names(c.expected));
    // Two calls on the same input must agree in full, not just in their ids.
    EXPECT_EQ(sortedByEditOrder(c.input), sortedByEditOrder(c.input));
  }
}

}  // namespace
}  // namespace vorna

namespace vorna {
namespace {

// The normaliser groups actions by a compact key; it must tell times apart exactly as their
// three-decimal texts do, around halves of a millisecond and at the extremes too.
TEST(MillisecondKey, EqualExactlyWhenTheTextsAreEqual) {
  // Picked by hand: both zeros, values on and beside half a millisecond, a carry into the next
  // power of ten, and magnitudes up to 1e300, whose count of milliseconds fits no 64-bit integer.
  std::vector<double> times{0.0,       -0.0,        0.0004999,    0.0005, 0.0005001, -0.0004, -0.0005,
                            -0.0006,   1.0005,      2.0005,       5.0005, 5.00049,   5.00051, 12.3456,
                            0.1 + 0.2, 999999.9995, 1e6 + 0.0005, 1e13,   -1e13,     1e300};
  // The fixed seed keeps the sample the same from run to run with one standard library.
  std::mt19937 random(3);
  for (int i = 0; i < 2000; ++i) {
    // Quarter seconds from -100 to 100, moved by up to three half milliseconds and then by at most
    // 2e-9 s. For example 12.25 + 0.0005 + 1e-9 lies just above a half and must round up in key
    // and text alike.
    const double grid = std::uniform_int_distribution<int>(-400, 400)(random) * 0.25;
    times.push_back(grid + std::uniform_int_distribution<int>(-3, 3)(random) * 0.0005 +
                    std::uniform_int_distribution<int>(-2, 2)(random) * 1e-9);
  }
  std::sort(times.begin(), times.end());  // so that close times are neighbours
  int equalPairs = 0;
  for (std::size_t a = 0; a < times.size(); ++a) {
    // A time must match itself, including the huge ones.
    ASSERT_EQ(millisecondKey(times[a]), millisecondKey(times[a]));
    // Neighbours in the list and a sample of others: every pair would be slow.
    for (std::size_t b = a + 1; b < times.size() && b < a + 40; ++b) {
      const bool sameText = millisecondText(times[a]) == millisecondText(times[b]);
      // The bool counts as 0 or 1.
      equalPairs += sameText;
      EXPECT_EQ(millisecondKey(times[a]) == millisecondKey(times[b]), sameText)
          << millisecondText(times[a]) << " " << millisecondText(times[b]);
    }
  }
  // Guards against a sample in which nearly all texts differ, where the check above would say
  // little about equal keys.
  EXPECT_GT(equalPairs, 500);                                  // the comparison saw many equal texts
  EXPECT_NE(millisecondKey(-0.0001), millisecondKey(0.0001));  // "-0.000" and "0.000"
  // Both round to "0.000" with the same sign, so they share a key.
  EXPECT_EQ(millisecondKey(0.0004), millisecondKey(0.0001));
}

}  // namespace
}  // namespace vorna
