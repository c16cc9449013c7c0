/*
 * These tests check how a list of timed actions turns into the composition in force at a given
 * time, and then into the layout drawn at that time. SortedTimelineActions orders the actions,
 * folds them onto a base composition, finds the change that is still animating and blends the
 * layout before it into the new one. The folds are compared with a reference function that takes
 * the list in stored order; the layouts are compared with frames worked out by hand. The tests go
 * in that same order, so an early failure can explain later ones.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "document/LayoutInstructions.hpp"
#include "document/LayoutTransition.hpp"
#include "document/SortedTimelineActions.hpp"
#include "document/TimelineProject.hpp"
#include "reference/ReferenceActionEvaluation.hpp"

namespace vorna {
namespace {

// The expected frames below are worked out for this size. The default composition gives source1
// the top 1440 of the 1920 and source2 the remaining 480.
constexpr Size kCanvas{1080, 1920};

TimelineAction action(double timestamp, TimelineActionType type) {
  return {Uuid::random(), timestamp, std::move(type)};
}

TimelineAction zoomAt(double timestamp, SourceID source, ZoomLevel level) {
  return action(timestamp, TimelineActionType::zoom(source, level));
}

TimelineAction visibilityAt(double timestamp, SourceID source, bool visible) {
  return action(timestamp, TimelineActionType::visibility(source, visible));
}

// Names source1's share alone; source2 gets the rest. split(SplitValue::zero), for example, leaves
// source2 the whole canvas in a test below.
CompositionState split(SplitValue source1Percent) {
  CompositionState c;
  c.setPercent(source1Percent, SourceID::source1);
  return c;
}

// Blended frames come from floating-point arithmetic, so they are compared within a tiny
// tolerance. Frames that must be taken over unchanged are compared exactly elsewhere.
void expectRectNear(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
  EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
  EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

// The result refers into the layout, so a caller that keeps it must keep the layout in a variable
// too; a temporary layout lasts just to the end of the expression. When the source is absent, the
// test is marked failed and the first entry is returned, which needs a list that is not empty.
const LayoutRenderInstruction& instructionOf(const LayoutInstructions& layout, SourceID source) {
  for (const auto& instruction : layout.sources)
    if (instruction.sourceID == source) return instruction;
  ADD_FAILURE() << "no instruction for the source";
  return layout.sources.front();
}

// --- Sorting and folding ---

TEST(TimelineResolution, SortIsStableByExactTimestampAndKeepsStoredIndices) {
  const std::vector<TimelineAction> actions = {
      zoomAt(2.0, SourceID::source1, ZoomLevel::oneFifty),
      zoomAt(1.0, SourceID::source1, ZoomLevel::oneTwentyFive),
      zoomAt(2.0, SourceID::source1, ZoomLevel::twoHundred),
      // 0.00005 s apart: within the tolerance at which times count as equal elsewhere, but
      // evaluation order is by exact value.
      zoomAt(2.00005, SourceID::source2, ZoomLevel::oneFifty),
      zoomAt(2.0, SourceID::source2, ZoomLevel::oneSeventyFive),
      zoomAt(0.5, SourceID::source2, ZoomLevel::oneTwentyFive),
  };
  const auto sorted = SortedTimelineActions(actions);
  std::vector<std::size_t> order;
  for (const auto& entry : sorted) {
    order.push_back(entry.index);
    // The index is the action's place in the list as it was passed in, so a sorted entry can be
    // traced back to its stored action.
    EXPECT_EQ(entry.action, actions[entry.index]);
  }
  // 0.5 and 1.0 come first, from places 5 and 1. The three actions at 2.0 keep their stored order
  // 0, 2, 4, and 2.00005 follows at place 3.
  EXPECT_EQ(order, (std::vector<std::size_t>{5, 1, 0, 2, 4, 3}));
}

TEST(TimelineResolution, EqualTimestampsApplyInStoredOrder) {
  struct Case {
    ZoomLevel first;
    ZoomLevel second;
  };
  // Both orders are tried, so a rule that picked the larger or the smaller zoom would fail one of
  // them. The action stored last has to win.
  for (const Case c :
       {Case{ZoomLevel::oneFifty, ZoomLevel::twoHundred}, Case{ZoomLevel::twoHundred, ZoomLevel::oneFifty}}) {
    TimelineProject timeline;
    timeline.actions = {zoomAt(1.0, SourceID::source1, c.first), zoomAt(1.0, SourceID::source1, c.second)};
    const auto base = CompositionState::defaultState();
    EXPECT_EQ(reference::compositionAt(timeline.actions, 1.0, base).source1Zoom, c.second);
    EXPECT_EQ(SortedTimelineActions(timeline.actions).compositionUpTo(1.0, base).source1Zoom, c.second);
  }
}

TEST(TimelineResolution, ActionAtTheTimeCountsUpToButNotBefore) {
  const auto sorted = SortedTimelineActions(
      {zoomAt(1.0, SourceID::source1, ZoomLevel::oneFifty), zoomAt(2.0, SourceID::source1, ZoomLevel::twoHundred)});
  const auto base = CompositionState::defaultState();
  // The two queries differ just at the instant itself: compositionUpTo takes timestamps up to and
  // including the time, compositionBefore takes strictly earlier ones. At 2.0 that means both
  // zooms against the first alone.
  EXPECT_EQ(sorted.compositionUpTo(2.0, base).source1Zoom, ZoomLevel::twoHundred);
  EXPECT_EQ(sorted.compositionBefore(2.0, base).source1Zoom, ZoomLevel::oneFifty);
  EXPECT_EQ(sorted.compositionBefore(1.0, base), base);
  EXPECT_EQ(sorted.compositionUpTo(0.999, base), base);
}

TEST(TimelineResolution, EmptyTimelineGivesTheBaseAndNoTransition) {
  // The base has a split and a visibility of its own, so a fold that fell back to the default
  // composition would be noticed.
  CompositionState base = split(SplitValue::fifty);
  base.source2Visible = false;
  TimelineProject timeline;
  EXPECT_EQ(reference::compositionAt(timeline.actions, 3.0, base), base);
  EXPECT_EQ(SortedTimelineActions().compositionUpTo(3.0, base), base);
  EXPECT_EQ(SortedTimelineActions().compositionBefore(3.0, base), base);
  EXPECT_EQ(SortedTimelineActions().activeTransitionStart(3.0, kLayoutTransitionDuration), std::nullopt);
  EXPECT_EQ(SortedTimelineActions().resolvedLayout(3.0, base, kCanvas), LayoutInstructions(base, kCanvas));
}

// A timeline of every kind of action, with shared timestamps and layout actions among them,
// stored out of time order. The sorted-list forms skip straight to the last layout action;
// they must give exactly what applying every action from the base gives.
TEST(TimelineResolution, SortedFormsAgreeWithTheSortingForm) {
  // The fixed seed makes a failing timeline come back on the next run.
  std::mt19937 random(20240611);
  // Gives 0 to n - 1, so n must be above zero. Where the result indexes a table of cases, n must
  // not exceed the table's length.
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
  const auto source = [&] { return pick(2) == 0 ? SourceID::source1 : SourceID::source2; };
  const auto zoom = [&] { return EnumTraits<ZoomLevel>::cases[static_cast<std::size_t>(pick(5))].value; };

  TimelineProject timeline;
  for (int i = 0; i < 400; ++i) {
    // Stamps run from 0 to 19.75 in quarter steps, so 400 actions fall on 80 values, about five on
    // each.
    const double timestamp = pick(80) * 0.25;  // many shared timestamps
    switch (pick(5)) {
      case 0: {
        CompositionState c = split(EnumTraits<SplitValue>::cases[static_cast<std::size_t>(pick(5))].value);
        c.source1Zoom = zoom();
        c.isInverted = pick(2) == 0;
        timeline.actions.push_back(action(timestamp, TimelineActionType::layout(c)));
        break;
      }
      case 1:
        timeline.actions.push_back(zoomAt(timestamp, source(), zoom()));
        break;
      case 2: {
        SourceFraming framing = SourceFraming::defaultFor(source());
        // Covers -1 to 1 in steps of a tenth, both ends included.
        framing.position.x = pick(21) / 10.0 - 1;
        timeline.actions.push_back(action(timestamp, TimelineActionType::framing(source(), framing)));
        break;
      }
      case 3: {
        // Stays empty about half the time, so the timeline also holds actions that remove the
        // popup.
        std::optional<PopupState> popup;
        if (pick(2) == 0)
          popup = PopupState{source(), source(), PopupPosition::topLeft, PopupSize::small, PopupShape::circle};
        timeline.actions.push_back(action(timestamp, TimelineActionType::popup(popup)));
        break;
      }
      default:
        timeline.actions.push_back(visibilityAt(timestamp, source(), pick(2) == 0));
    }
  }
  // A base with its own split and zoom shows whether the actions ahead of the first layout action
  // are really applied on top of it.
  CompositionState base = split(SplitValue::twentyFive);
  base.source2Zoom = ZoomLevel::oneSeventyFive;

  const auto sorted = SortedTimelineActions(timeline.actions);
  std::vector<double> times;
  // Queries run from -0.5 to 20.6, beyond both ends of the possible stamps. Quarter steps are
  // exact in binary, so the first time of each pair can meet a stamp exactly, where before and up
  // to differ; the second falls between stamps.
  for (int step = -2; step <= 82; ++step) {
    for (const double t : {step * 0.25, step * 0.25 + 0.1}) {
      // The expected value applies each earlier action one by one, without skipping ahead to a
      // layout action. It relies on the sorted order, which has its own test above.
      CompositionState before = base;
      for (const auto& entry : sorted)
        if (entry.action.timestamp < t) before = before.applying(entry.action.type);
      SCOPED_TRACE(t);
      EXPECT_EQ(sorted.compositionUpTo(t, base), reference::compositionAt(timeline.actions, t, base));
      EXPECT_EQ(sorted.compositionBefore(t, base), before);
      // The 0.1 offset is smaller than the 0.25 step, so the times are collected in ascending
      // order, as the running fold needs.
      times.push_back(t);
    }
  }
  // The running fold over ascending times gives what a query per time gives.
  const std::vector<CompositionState> running = sorted.compositionsUpTo(times, base);
  // Stops the test on a length mismatch, since the loop below indexes both lists by the same
  // position.
  ASSERT_EQ(running.size(), times.size());
  for (std::size_t i = 0; i < times.size(); ++i)
    EXPECT_EQ(running[i], reference::compositionAt(timeline.actions, times[i], base)) << "at " << times[i];
}

// --- Which change is animating ---

TEST(TimelineResolution, ActiveTransitionStart) {
  const auto zoom = zoomAt(1.9, SourceID::source1, ZoomLevel::oneFifty);
  // Despite the variable's name this hides source2. The direction does not matter to the rows
  // below, which need a visibility change of some kind.
  const auto show = visibilityAt(2.0, SourceID::source2, false);
  const auto later = zoomAt(5.0, SourceID::source2, ZoomLevel::twoHundred);
  struct Case {
    const char* what;
    std::vector<TimelineAction> actions;
    double t;
    std::optional<double> expected;
  };
  // A transition counts from its start, included, to start plus duration, excluded. At 2.1 the
  // visibility change at 2.0 is the most recent action but is passed over, so the zoom at 1.9
  // still answers. At 2.17 the zoom has run 0.27 of its 0.28 seconds, and the action at 5.0 lies
  // ahead even though it is stored first.
  const std::vector<Case> cases = {
      {"at the change", {zoom}, 1.9, 1.9},
      {"before the change", {zoom}, 1.8999, std::nullopt},
      {"a visibility change after it does not end it", {zoom, show, later}, 2.1, 1.9},
      {"a later change is not yet seen", {later, zoom}, 2.17, 1.9},
      {"ends at start plus duration", {zoom}, 1.9 + kLayoutTransitionDuration, std::nullopt},
      {"a visibility change alone never animates", {show}, 2.0, std::nullopt},
      {"a visibility change hides nothing of an ended transition", {zoom, show}, 2.5, std::nullopt},
      {"the latest change decides", {zoom, zoomAt(2.0, SourceID::source2, ZoomLevel::oneFifty)}, 2.1, 2.0},
  };
  for (const auto& c : cases) {
    const auto sorted = SortedTimelineActions(c.actions);
    EXPECT_EQ(sorted.activeTransitionStart(c.t, kLayoutTransitionDuration), c.expected) << c.what;
  }
}

TEST(LayoutTransition, EasedProgressIsClampedSmoothstep) {
  EXPECT_EQ(easedTransitionProgress(-0.1), 0);
  EXPECT_EQ(easedTransitionProgress(0), 0);
  // Progress p is the elapsed time over 0.28 and the curve is p * p * (3 - 2 * p): 0.0625 * 2.5
  // gives 0.15625. Times below zero or past the end are held at 0 and 1.
  EXPECT_DOUBLE_EQ(easedTransitionProgress(0.07), 0.15625);  // p = 0.25
  EXPECT_DOUBLE_EQ(easedTransitionProgress(0.14), 0.5);
  EXPECT_EQ(easedTransitionProgress(0.28), 1);
  EXPECT_EQ(easedTransitionProgress(3.0), 1);
}

// --- The layout drawn at a time ---

class ResolvedLayout : public ::testing::Test {
 protected:
  // Reads base when called, so a test that wants another starting composition has to set it first.
  LayoutInstructions at(const std::vector<TimelineAction>& actions, double t) const {
    return SortedTimelineActions(actions).resolvedLayout(t, base, kCanvas);
  }
  // The settled layout of a composition, with no transition in it; the tests use it as the
  // expected end or starting point.
  LayoutInstructions layoutOf(const CompositionState& composition) const { return {composition, kCanvas}; }

  CompositionState base = CompositionState::defaultState();
};

TEST_F(ResolvedLayout, ZoomChangeAtStartMiddleAndEnd) {
  const double s = 1.0;
  const std::vector<TimelineAction> actions = {zoomAt(s, SourceID::source2, ZoomLevel::twoHundred)};
  CompositionState zoomed = base;
  zoomed.source2Zoom = ZoomLevel::twoHundred;
  const auto target = layoutOf(zoomed);

  // At the change: geometry and scale are still the old ones, the level already the new one.
  const auto start = at(actions, s);
  EXPECT_EQ(start.sources.size(), 2u);
  const auto& startSource2 = instructionOf(start, SourceID::source2);
  // Eased progress is 0 at the change, so the blend returns the old scale exactly. The level is a
  // fixed choice with nothing between two values, so it comes from the new composition at once.
  EXPECT_EQ(startSource2.zoomScale, 1.0);
  EXPECT_EQ(startSource2.zoomLevel, ZoomLevel::twoHundred);
  EXPECT_EQ(startSource2.frame, Rect(0, 1440, 1080, 480));

  // Half-way in time is half-way in eased progress.
  const auto middle = at(actions, s + 0.14);
  // Scale goes from 1 to 2, so half-way is 1.5. source1 is the same before and after, and blending
  // it must not disturb it, hence the exact comparison on the next line.
  EXPECT_NEAR(instructionOf(middle, SourceID::source2).zoomScale, 1.5, 1e-9);
  EXPECT_EQ(instructionOf(middle, SourceID::source1), instructionOf(target, SourceID::source1));

  // Once the duration has passed the result is the target itself.
  EXPECT_EQ(at(actions, s + 0.28), target);
  EXPECT_EQ(at(actions, s + 10), target);
  EXPECT_EQ(at(actions, s - 0.01), layoutOf(base));
}

TEST_F(ResolvedLayout, PopupSwitchedOnMovesFramesButTakesShapeAndOrderAtOnce) {
  const double s = 2.0;
  const PopupState popup{SourceID::source1, SourceID::source2, PopupPosition::bottomRight, PopupSize::medium,
                         PopupShape::roundedRectangle};
  const std::vector<TimelineAction> actions = {action(s, TimelineActionType::popup(popup))};
  // The popup stands 59.4 from the right edge (1080 - 696.6 - 324) and as far from the bottom
  // (1920 - 1678.35 - 182.25). Its sides are in the ratio 16 to 9.
  const Rect popupFrame(696.6, 1678.35, 324, 182.25);

  struct Case {
    double t;
    Rect source1;
    Rect source2;
  };
  // The middle row is the mean of the other two: source1's height is (1440 + 1920) / 2 = 1680 and
  // source2's x is (0 + 696.6) / 2 = 348.3.
  const std::vector<Case> cases = {
      {s, {0, 0, 1080, 1440}, {0, 1440, 1080, 480}},
      {s + 0.14, {0, 0, 1080, 1680}, {348.3, (1440 + 1678.35) / 2, (1080 + 324) / 2.0, (480 + 182.25) / 2}},
      {s + 0.28, {0, 0, 1080, 1920}, popupFrame},
  };
  for (const auto& c : cases) {
    const auto layout = at(actions, c.t);
    const std::string what = "t = " + std::to_string(c.t);
    ASSERT_EQ(layout.sources.size(), 2u) << what;
    // The checks on order, shape and zIndex are the same for the three times, because these come
    // from the new layout even at the first instant. Just the frames depend on the time.
    EXPECT_EQ(layout.sources[0].sourceID, SourceID::source1) << what;
    EXPECT_EQ(layout.sources[0].shape, LayoutSourceShape::rectangle()) << what;
    EXPECT_EQ(layout.sources[0].zIndex, 0) << what;
    EXPECT_EQ(layout.sources[1].sourceID, SourceID::source2) << what;
    EXPECT_EQ(layout.sources[1].shape, LayoutSourceShape::roundedRectangle(0.25)) << what;
    EXPECT_EQ(layout.sources[1].zIndex, 1) << what;
    expectRectNear(layout.sources[0].frame, c.source1, what);
    expectRectNear(layout.sources[1].frame, c.source2, what);
    // The safe zone belongs to the canvas side of the layout here: switching the popup on neither
    // moves nor blends it.
    EXPECT_EQ(layout.safeZoneFrame, layoutOf(base).safeZoneFrame) << what;
  }
}

TEST_F(ResolvedLayout, SourceMissingFromTheStartLayoutJumpsToItsTarget) {
  base = split(SplitValue::zero);  // source1 has no slot
  const double s = 0.5;
  const std::vector<TimelineAction> actions = {action(s, TimelineActionType::layout(split(SplitValue::fifty)))};
  for (const double t : {s, s + 0.1}) {
    const auto layout = at(actions, t);
    ASSERT_EQ(layout.sources.size(), 2u);
    // Without a starting frame there is nothing to blend from, so source1 stands in its final
    // upper half from the first instant.
    EXPECT_EQ(instructionOf(layout, SourceID::source1).frame, Rect(0, 0, 1080, 960)) << t;
    // source2 had the whole canvas and slides into the lower half.
    const auto& source2 = instructionOf(layout, SourceID::source2);
    // At s the progress is 0 and the frame is the full canvas. A tenth of a second later it is
    // about 0.29, so the top edge is near 280 and the height near 1640, with the bottom edge fixed
    // at 1920. Taking the progress from the function itself leaves the curve to its own test.
    const double e = easedTransitionProgress(t - s);
    expectRectNear(source2.frame, Rect(0, 960 * e, 1080, 1920 - 960 * e), std::to_string(t));
  }
}

TEST_F(ResolvedLayout, ChangeDuringATransitionStartsFromTheSettledLayoutBeforeIt) {
  const std::vector<TimelineAction> actions = {zoomAt(1.0, SourceID::source1, ZoomLevel::oneFifty),
                                               zoomAt(1.1, SourceID::source1, ZoomLevel::twoHundred)};
  // At 1.1 the first transition was only part-way, but the second one starts from 150.
  EXPECT_EQ(instructionOf(at(actions, 1.1), SourceID::source1).zoomScale, 1.5);
  // 0.14 seconds after the second change is half of its transition, and half-way from 1.5 to 2 is
  // 1.75.
  EXPECT_NEAR(instructionOf(at(actions, 1.24), SourceID::source1).zoomScale, 1.75, 1e-9);
}

TEST_F(ResolvedLayout, VisibilityChangesSwitchAtOnce) {
  // Inside a running zoom transition the flag is already the new one.
  const std::vector<TimelineAction> during = {zoomAt(1.9, SourceID::source1, ZoomLevel::oneFifty),
                                              visibilityAt(2.0, SourceID::source1, false)};
  // 0.2 seconds into the zoom the scale is about 1.4. The bounds below show that the hide action
  // neither stopped the transition nor restarted it.
  const auto layout = at(during, 2.1);
  const auto& source1 = instructionOf(layout, SourceID::source1);
  EXPECT_FALSE(source1.isVisible);
  EXPECT_GT(source1.zoomScale, 1.0);
  EXPECT_LT(source1.zoomScale, 1.5);

  // On its own it starts no transition: the layout is the target from the first frame.
  const std::vector<TimelineAction> alone = {zoomAt(1.0, SourceID::source1, ZoomLevel::oneFifty),
                                             visibilityAt(2.0, SourceID::source2, false)};
  CompositionState target = base;
  target.source1Zoom = ZoomLevel::oneFifty;
  target.source2Visible = false;
  // The zoom from 1.0 was over by 1.28, so at 2.0 the hide action is the one recent change and the
  // exact target is expected.
  EXPECT_EQ(at(alone, 2.0), layoutOf(target));
}

TEST_F(ResolvedLayout, ActionsAtTheChangeInstantAreAllLeftOutOfTheStart) {
  // A layout and a zoom stamped at the same instant animate together from what was before.
  CompositionState inverted = base;
  inverted.isInverted = true;
  // Stored order matters at equal stamps: the layout replaces the whole composition first and the
  // zoom is applied after it. The other way round, the layout would put the zoom back to the
  // base's level.
  const std::vector<TimelineAction> actions = {action(3.0, TimelineActionType::layout(inverted)),
                                               zoomAt(3.0, SourceID::source1, ZoomLevel::twoHundred)};
  const auto layout = at(actions, 3.0);
  const auto& source1 = instructionOf(layout, SourceID::source1);
  // The old frame and scale show that the start is the composition before 3.0, with both actions
  // left out. Leaving out just the last one would start from the inverted layout.
  EXPECT_EQ(source1.frame, Rect(0, 0, 1080, 1440));
  EXPECT_EQ(source1.zoomScale, 1.0);
  EXPECT_EQ(source1.zoomLevel, ZoomLevel::twoHundred);
  EXPECT_EQ(source1.zIndex, 1);  // the new stacking order from the first frame
}

}  // namespace
}  // namespace vorna
