/*
 * Checks the lanes of the timeline and the short texts shown for its actions and selection, using
 * plain input values and comparing the results. The lane tests fill an inputs struct, pass it to
 * layoutTimelineLanes and read back the order, disclosures and heights of the rows. The other
 * tests cover the packing of shapes into rows, the labels of action values and the priority among
 * competing selections. Many of them are tables walked by one loop, so a new case is usually one
 * more entry. No state is shared between tests; the helpers build fresh values on each call.
 */
#include <gtest/gtest.h>

#include "ui/timeline/ActionValueText.hpp"
#include "ui/timeline/ShapeTimelineRows.hpp"
#include "ui/timeline/TimelineLaneSet.hpp"
#include "ui/timeline/TimelineSelectionSummary.hpp"

namespace vorna {
namespace {

// A value of T with `fill` applied: designated initialisers that leave members out are
// refused by the warnings.
template <class T, class Fill>
T with(Fill fill) {
  // The empty braces value-initialise, so members that `fill` leaves alone keep their defaults and
  // a case states only what differs from them.
  T value{};
  fill(value);
  return value;
}
using Lanes = TimelineLaneSetInputs;
using Summary = TimelineSelectionSummaryInputs;

// Reduces a layout to its titles, so that one vector comparison checks the number, the names and
// the order of the rows together.
std::vector<std::string> titles(const TimelineLaneLayout& layout) {
  std::vector<std::string> result;
  for (const auto& row : layout.rows) result.push_back(row.title);
  return result;
}

// Each action gets a random id, so expectations must not depend on ids. The time defaults to 1 for
// tests where it plays no part.
TimelineAction action(TimelineActionType type, double at = 1) { return {Uuid::random(), at, std::move(type)}; }

// Bottom right and large are set explicitly because the label test further down expects exactly
// "BR L" for this popup.
PopupState somePopup() {
  PopupState popup;
  popup.position = PopupPosition::bottomRight;
  popup.size = PopupSize::large;
  return popup;
}

TEST(TimelineLaneSet, RowsFollowTheProject) {
  const auto popupOn = action(TimelineActionType::popup(somePopup()));
  const auto popupOff = action(TimelineActionType::popup(std::nullopt));
  const auto hide = action(TimelineActionType::visibility(SourceID::source2, false));
  CompositionState livePopup;
  livePopup.popup = somePopup();

  // The popup lane needs a popup that is on, either in the live composition or in at least one
  // action. An action that switches the popup off does not bring the lane up by itself.
  EXPECT_FALSE(showsPopupLane({}, {}));
  EXPECT_FALSE(showsPopupLane({}, {popupOff}));
  EXPECT_TRUE(showsPopupLane({}, {popupOff, popupOn}));
  EXPECT_TRUE(showsPopupLane(livePopup, {}));
  // A popup action adds no group of its own, which leaves the two that show without any actions,
  // Zoom and Frame. A visibility action appends its group at the end.
  EXPECT_EQ(visibleActionGroups({popupOn}).size(), 2u);
  EXPECT_EQ(visibleActionGroups({hide}).back(), TimelineActionLaneGroup::visibility);

  struct Case {
    const char* what;
    TimelineLaneSetInputs inputs;
    std::vector<std::string> rows;
  } cases[] = {
      {"no audio: five rows", {}, {"Source 1", "Source 2", "Layout", "Zoom", "Frame"}},
      {"audio",
       with<Lanes>([&](auto& v) { v.hasAudio = true; }),
       {"Source 1", "Source 2", "Audio", "Layout", "Zoom", "Frame"}},
      {"popup",
       with<Lanes>([&](auto& v) { v.showsPopupLane = true; }),
       {"Source 1", "Source 2", "Layout", "Popup", "Zoom", "Frame"}},
      {"show group after frame",
       with<Lanes>([&](auto& v) { v.visibleGroups = visibleActionGroups({hide}); }),
       {"Source 1", "Source 2", "Layout", "Zoom", "Frame", "Show"}},
      {"zoom expanded",
       with<Lanes>([&](auto& v) { v.expandedGroups = {TimelineActionLaneGroup::zoom}; }),
       {"Source 1", "Source 2", "Layout", "S1 Zoom", "S2 Zoom", "Frame"}},
      {"expanded but invisible show group stays out",
       with<Lanes>([&](auto& v) { v.expandedGroups = {TimelineActionLaneGroup::visibility}; }),
       {"Source 1", "Source 2", "Layout", "Zoom", "Frame"}},
      {"expanded show group comes back expanded",
       with<Lanes>([&](auto& v) {
         // Both sets are needed: the case above expands the same group without making it visible
         // and gets no Show row. Here the single Show row is replaced by one row per source.
         v.visibleGroups = visibleActionGroups({hide});
         v.expandedGroups = {TimelineActionLaneGroup::visibility};
       }),
       {"Source 1", "Source 2", "Layout", "Zoom", "Frame", "S1 Show", "S2 Show"}},
      {"shapes last",
       with<Lanes>([&](auto& v) { v.shapeRows = 3; }),
       {"Source 1", "Source 2", "Layout", "Zoom", "Frame", "Shapes"}},
  };
  // Only titles are compared, so the height of 400 is just a workable value; heights have their
  // own test below.
  for (const Case& c : cases) EXPECT_EQ(titles(layoutTimelineLanes(c.inputs, 400)), c.rows) << c.what;
}

TEST(TimelineLaneSet, DisclosuresOfTheGroups) {
  const auto layout =
      layoutTimelineLanes(with<Lanes>([&](auto& v) { v.expandedGroups = {TimelineActionLaneGroup::zoom}; }), 400);
  // With zoom expanded the rows are Source 1, Source 2, Layout, S1 Zoom, S2 Zoom, Frame, which
  // puts the zoom pair at 3 and 4 and Frame at 5.
  const auto& s1Zoom = layout.rows[3];
  const auto& s2Zoom = layout.rows[4];
  const auto& frame = layout.rows[5];
  EXPECT_EQ(s1Zoom.key, "zoom-source1");
  // ASSERT rather than EXPECT, because the next check dereferences the optional.
  ASSERT_TRUE(s1Zoom.disclosure);
  // The disclosure describes what pressing it will do, not the present state: an expanded group
  // offers "Collapse" with false, a collapsed one offers "Expand" with true.
  EXPECT_EQ(*s1Zoom.disclosure,
            (TimelineLaneDisclosure{"chevron.up", "Collapse Zoom", TimelineActionLaneGroup::zoom, false}));
  // An expanded group carries its disclosure on its first row alone, so the second source's row
  // has none.
  EXPECT_FALSE(s2Zoom.disclosure);
  EXPECT_EQ(frame.key, "framing");
  EXPECT_EQ(*frame.disclosure,
            (TimelineLaneDisclosure{"chevron.down", "Expand Frame", TimelineActionLaneGroup::framing, true}));
  EXPECT_FALSE(layout.rows[2].disclosure);  // Layout
}

TEST(TimelineLaneSet, RowHeights) {
  // Three media rows and four further rows (Layout, Popup, Zoom, Frame): 400 high gives
  // (400 - 48) / 7.
  auto seven = layoutTimelineLanes(with<Lanes>([&](auto& v) {
                                     v.hasAudio = true;
                                     v.showsPopupLane = true;
                                   }),
                                   400);
  // The 48 is six gaps of 8 between seven rows. 400 - 48 = 352, and 352 / 7 = 50.2857.
  EXPECT_NEAR(seven.trackHeight, 50.2857, 0.001);
  EXPECT_NEAR(seven.contentHeight, 400, 1e-9);
  // The last row ends exactly at the content height, so no gap follows it.
  EXPECT_NEAR(seven.rows.back().top + seven.rows.back().height, 400, 1e-9);

  // Six rows in 300: (300 - 40) / 6.
  auto six = layoutTimelineLanes(with<Lanes>([&](auto& v) { v.showsPopupLane = true; }), 300);
  // Two media rows and four others have five gaps, hence the 40: 260 / 6 = 43.333.
  EXPECT_NEAR(six.trackHeight, 43.333, 0.001);

  // Twenty rows hold at 24 and grow taller than the area.
  const auto many = with<Lanes>([&](auto& v) {
    v.hasAudio = true;
    v.showsPopupLane = true;
    v.visibleGroups = {TimelineActionLaneGroup::zoom, TimelineActionLaneGroup::framing,
                       TimelineActionLaneGroup::visibility};
    // Each expanded group counts two rows. With Layout and Popup that makes 8, plus 9 shape rows
    // and 3 media rows: 20.
    v.expandedGroups = {TimelineActionLaneGroup::zoom, TimelineActionLaneGroup::framing,
                        TimelineActionLaneGroup::visibility};
    v.shapeRows = 9;
  });
  EXPECT_EQ(mediaRowCount(many) + laneRowCount(many), 20);
  auto twenty = layoutTimelineLanes(many, 300);
  // Sharing out 300 would leave each row far less than 24, so the minimum applies. Twenty rows of
  // 24 are already 480 without gaps, which is why the content must exceed 300.
  EXPECT_EQ(twenty.trackHeight, 24);
  EXPECT_GE(twenty.contentHeight, twenty.rows.back().top + twenty.rows.back().height);
  EXPECT_GT(twenty.contentHeight, 300);

  // Three shape rows at 30: 30 * 3 + 8 * 2.
  EXPECT_DOUBLE_EQ(
      actionLanesHeight(with<Lanes>([&](auto& v) { v.shapeRows = 3; }), 30, 30) - actionLanesHeight({}, 30, 30), 106);
  // A single shape row adds its bare 30. Gaps are counted between shape rows, so the first row
  // brings none into this difference.
  EXPECT_DOUBLE_EQ(
      actionLanesHeight(with<Lanes>([&](auto& v) { v.shapeRows = 1; }), 30, 30) - actionLanesHeight({}, 30, 30), 30);
  // A negative height must not produce negative rows; the minimum of 24 holds here too.
  auto tiny = layoutTimelineLanes({}, -5);
  EXPECT_EQ(tiny.trackHeight, 24);
}

TEST(TimelineLaneSet, ToggleAllGroups) {
  using G = TimelineActionLaneGroup;
  const std::vector<G> visible{G::zoom, G::framing};
  // Unless every visible group is expanded, the toggle expands them all; if they all are, it
  // collapses everything.
  EXPECT_EQ(toggledActionGroups(visible, {}), (std::set<G>{G::zoom, G::framing}));
  EXPECT_EQ(toggledActionGroups(visible, {G::zoom, G::framing}), std::set<G>{});
  // An expanded group that is not visible neither counts as progress nor survives the toggle:
  // visibility is dropped from the result.
  EXPECT_EQ(toggledActionGroups(visible, {G::visibility}), (std::set<G>{G::zoom, G::framing}));
  // With no visible groups the answer is false, not the vacuous true that a bare all-of check
  // would give.
  EXPECT_FALSE(allActionGroupsExpanded({}, {G::zoom}));
  EXPECT_TRUE(allActionGroupsExpanded(visible, {G::zoom, G::framing, G::visibility}));
}

// `order` becomes the clip's creation order; the cases below number their shapes in the order they
// are listed.
ShapeClip shape(double start, double end, std::int64_t order) {
  ShapeClip clip;
  clip.id = Uuid::random();
  clip.startTime = start;
  clip.endTime = end;
  clip.creationOrder = order;
  return clip;
}

TEST(ShapeTimelineRows, PacksGreedily) {
  struct Case {
    const char* what;
    std::vector<ShapeClip> shapes;
    int rows;
  } cases[] = {
      {"none give one row", {}, 1},
      {"touching share a row", {shape(0, 2, 0), shape(2, 4, 1)}, 1},
      {"overlapping stack", {shape(0, 3, 0), shape(1, 4, 1), shape(2, 5, 2)}, 3},
      {"a freed row is reused", {shape(0, 1, 0), shape(0.5, 3, 1), shape(1, 2, 2)}, 2},
  };
  // Touching ends do not overlap, so 0-2 and 2-4 fit one row. In the last case 0-1 takes the first
  // row, 0.5-3 needs a second, and 1-2 returns to the first, giving 2. An empty list still counts
  // as one row.
  for (const Case& c : cases) EXPECT_EQ(shapeRowCount(c.shapes, 10), c.rows) << c.what;
  // The stored end of 0 is ignored for a linked clip. It runs to the timeline's end at 10,
  // overlaps 5-6 and so forces a second row.
  ShapeClip linked = shape(0, 0, 0);
  linked.endBehavior = ShapeEndBehavior::linkedToTimelineEnd;
  EXPECT_EQ(shapeRowCount({linked, shape(5, 6, 1)}, 10), 2);
}

TEST(ActionValueText, ShortLabelsAndDescriptions) {
  SourceFraming fill;
  fill.fitMode = SourceFitMode::fill;
  // Positions are fractions shown as rounded percentages: 0.126 becomes 13 and -0.05 becomes -5.
  // The anchor stays at its default, which the short label writes as C.
  fill.position = {0.126, -0.05};
  SourceFraming smartTop;
  smartTop.anchor = SourceAnchor::topCenter;
  // 0.0004 is 0.04 percent and rounds to 0, so the label leaves the position out instead of
  // printing 0,0.
  smartTop.position = {0.0004, 0};
  struct Case {
    TimelineActionBlockValue value;
    const char* expected;
  } shortCases[] = {
      {TimelineActionBlockValue::layout(SplitValue::twentyFive, SplitValue::seventyFive, true), "Inv 25/75"},
      {TimelineActionBlockValue::layout(SplitValue::fifty, SplitValue::fifty, false), "50/50"},
      {TimelineActionBlockValue::popup(somePopup()), "BR L"},
      {TimelineActionBlockValue::popup(std::nullopt), "Off"},
      {TimelineActionBlockValue::zoom(SourceID::source1, ZoomLevel::oneTwentyFive), "125%"},
      {TimelineActionBlockValue::framing(SourceID::source1, fill), "Fill C 13,-5"},
      {TimelineActionBlockValue::framing(SourceID::source2, smartTop), "Smart Top"},
      {TimelineActionBlockValue::visibility(SourceID::source1, false), "Hidden"},
  };
  for (const auto& c : shortCases) EXPECT_EQ(shortValueLabel(c.value), c.expected);

  struct DescriptionCase {
    TimelineActionType type;
    const char* expected;
  } descriptionCases[] = {
      {TimelineActionType::layout({}), "Layout action"},
      {TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneFifty), "Source 2 zoom 150%"},
      {TimelineActionType::framing(SourceID::source1, fill), "Source 1 Fill framing position 13, -5"},
      {TimelineActionType::popup(std::nullopt), "Popup off"},
      {TimelineActionType::popup(somePopup()), "Popup action"},
      {TimelineActionType::visibility(SourceID::source1, false), "Source 1 hidden"},
  };
  // Descriptions are worded apart from the short labels: the framing one omits the anchor, and a
  // layout or a shown popup gets a general phrase without its values.
  for (const auto& c : descriptionCases) EXPECT_EQ(valueDescription(c.type), c.expected);
}

TEST(TimelineSelectionSummary, FirstMatchWins) {
  const RecordingSegment chunk{Uuid::random(), std::nullopt, 5, 12, 0};
  // Without an end time this segment has to borrow its end from the timeline length.
  const RecordingSegment open{Uuid::random(), std::nullopt, 5, std::nullopt, 0};
  TimelineActionBlock block;
  block.lane = TimelineActionLane::zoom(SourceID::source1);
  block.value = TimelineActionBlockValue::zoom(SourceID::source1, ZoomLevel::oneTwentyFive);
  block.startTime = 2;
  block.endTime = 4.5;
  const TimelineAction hide{Uuid::random(), 3.2, TimelineActionType::visibility(SourceID::source1, false)};

  // Several cases fill more than one kind of selection on purpose, to fix the priority: an edit
  // range point beats a chunk, and a group beats its primary chunk.
  struct Case {
    const char* what;
    TimelineSelectionSummaryInputs inputs;
    const char* expected;
  } cases[] = {
      {"nothing", {}, "No range"},
      {"In only beats a chunk", with<Summary>([&](auto& v) {
         v.editRangeStart = 5;
         v.selectedSegmentIDs = {chunk.id};
         v.selectedSegmentCount = 1;
         v.selectedSegment = chunk;
       }),
       "In 00:05"},
      {"both points", with<Summary>([&](auto& v) {
         v.editRangeStart = 5;
         v.editRangeEnd = 12;
       }),
       "Range edit 00:05 - 00:12 \u00B7 7.0s"},
      {"group", with<Summary>([&](auto& v) {
         v.selectedSegmentIDs = {chunk.id, open.id};
         v.selectedSegmentCount = 2;
         // The clock text drops the fraction, 63.4 giving 01:03, while the length keeps one
         // decimal.
         v.selectedSegmentsRange = TimeSpan{0, 63.4};
         v.selectedSegment = chunk;
       }),
       "Group selected 00:00 - 01:03 \u00B7 63.4s"},
      {"chunk", with<Summary>([&](auto& v) {
         v.selectedSegmentIDs = {chunk.id};
         v.selectedSegmentCount = 1;
         v.selectedSegment = chunk;
       }),
       "Chunk 00:05 - 00:12 \u00B7 7.0s"},
      {"open chunk ends at the length", with<Summary>([&](auto& v) {
         v.selectedSegmentIDs = {open.id};
         v.selectedSegmentCount = 1;
         v.selectedSegment = open;
         // The missing end is taken as 20, so the length is 20 - 5 = 15.0s.
         v.timelineLength = 20;
       }),
       "Chunk 00:05 - 00:20 \u00B7 15.0s"},
      {"primary no longer selected gives the block", with<Summary>([&](auto& v) {
         // selectedSegmentIDs stays empty, so the leftover segment does not count as selected and
         // the block is described. Its end of 4.5 is cut to 00:04.
         v.selectedSegment = chunk;
         v.selectedActionBlock = block;
       }),
       "S1 Zoom 125% \u00B7 00:02 - 00:04"},
      {"action", with<Summary>([&](auto& v) { v.selectedAction = hide; }), "Source 1 hidden \u00B7 00:03"},
  };
  for (const Case& c : cases) EXPECT_EQ(selectionSummary(c.inputs), c.expected) << c.what;

  // The flag picks the second half: true shows the total time, 92.1 as 01:32, and false shows the
  // action count.
  EXPECT_EQ(timelineStatusText(true, 7.4, 92.1, 3), "00:07 / 01:32");
  EXPECT_EQ(timelineStatusText(false, 0, 0, 0), "00:00 / 0 actions");
  EXPECT_EQ(timelineStatusText(false, 0, 42, 7), "00:42 / 7 actions");
}

}  // namespace
}  // namespace vorna
