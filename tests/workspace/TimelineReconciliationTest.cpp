// The reconciliation after a structural edit, undo or redo: stale selections, the primary
// segment, groups normalised (also from a crafted package), the clocks per state, and the
// adjacency of segment sets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EditingTestSupport.hpp"
#include "timeline/ActionBlocks.hpp"

namespace vorna {
namespace {

using test::EditingModelTest;
using test::PropertySignals;
using test::timelineOf;

class TimelineReconciliationTest : public EditingModelTest {};

TEST_F(TimelineReconciliationTest, SelectionsThatNameNothingAreClearedAndLiveOnesKept) {
  TimelineProject timeline = timelineOf({4});
  const Uuid actionID = Uuid::random();
  timeline.actions.push_back({actionID, 1, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)});
  ShapeClip shape;
  shape.id = Uuid::random();
  shape.startTime = 0;
  shape.endTime = 2;
  timeline.shapeClips.push_back(shape);
  const std::string blockID =
      actionBlocks(timeline, CompositionState::defaultState()).front().id;  // the base of a new project
  const Uuid segmentID = timeline.segments.front().id;

  {
    const auto model = pausedModel(timeline);
    model->editing().setSelectedActionID(actionID);
    model->editing().setSelectedActionBlockID(blockID);
    model->editing().setSelectedShapeID(shape.id);
    model->editing().setSegmentSelection({segmentID}, segmentID);
    // Set again after the segments, so that both are in place whatever the segment selection did
    // to them.
    model->editing().setSelectedActionID(actionID);
    model->editing().setSelectedActionBlockID(blockID);
    model->editing().reconcileAfterTimelineChange(0);
    EXPECT_EQ(model->editing().selectedActionID(), actionID);
    EXPECT_EQ(model->editing().selectedActionBlockID(), blockID);
    EXPECT_EQ(model->editing().selectedShapeID(), shape.id);
    EXPECT_EQ(model->editing().selectedSegmentID(), segmentID);
    EXPECT_EQ(model->editing().selectedSegmentIDs(), UuidSet{segmentID});
  }
  {
    const auto model = pausedModel(timeline);
    model->editing().setSelectedActionID(Uuid::random());
    // A live id with a suffix added: a block id has to match as a whole to be kept.
    model->editing().setSelectedActionBlockID(blockID + "-stale");
    model->editing().setSelectedShapeID(Uuid::random());
    model->editing().setSelectedSegmentID(Uuid::random());
    model->editing().setSelectedSegmentIDs({Uuid::random(), Uuid::random()});
    model->editing().reconcileAfterTimelineChange(0);
    EXPECT_FALSE(model->editing().selectedActionID());
    EXPECT_FALSE(model->editing().selectedActionBlockID());
    EXPECT_FALSE(model->editing().selectedShapeID());
    EXPECT_FALSE(model->editing().selectedSegmentID());
    EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
  }
}

// Stored order C, B, A; timeline order A, B, C.
TEST_F(TimelineReconciliationTest, TheFirstRemainingSegmentInTimelineOrderBecomesPrimary) {
  TimelineProject timeline = timelineOf({1, 1, 1});
  std::reverse(timeline.segments.begin(), timeline.segments.end());
  const Uuid c = timeline.segments[0].id, b = timeline.segments[1].id;
  const auto model = pausedModel(timeline);
  // The primary names nothing, so a new one is picked from what remains of the set, B and C. B
  // starts at 1 s and C at 2 s, so B wins, though C comes first in storage.
  model->editing().setSelectedSegmentIDs({c, b, Uuid::random()});
  model->editing().setSelectedSegmentID(Uuid::random());
  model->editing().reconcileAfterTimelineChange(0);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), (UuidSet{b, c}));
  EXPECT_EQ(model->editing().selectedSegmentID(), b);
}

TEST_F(TimelineReconciliationTest, APrimaryWithoutSelectionGetsItsGroupAsStoredBeforeNormalising) {
  TimelineProject timeline = timelineOf({1, 1, 1});
  const Uuid a = timeline.segments[0].id, c = timeline.segments[2].id;
  // A and C are not adjacent: the group does not survive the normalisation.
  timeline.segmentGroups.push_back({Uuid::random(), {a, c}});
  const auto model = pausedModel(timeline);
  // With a primary and an empty set, the set is filled from the primary's group before the groups
  // are normalised. In the other order the group of A and C, with B between them, would be gone
  // and the set would hold A alone.
  model->editing().setSelectedSegmentID(a);
  model->editing().reconcileAfterTimelineChange(0);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), (UuidSet{a, c}));
  EXPECT_TRUE(model->timeline().segmentGroups.empty());

  const auto alone = pausedModel(timelineOf({1, 1}));
  const Uuid b = alone->timeline().segments[1].id;
  // B is in no group, so the set becomes B alone.
  alone->editing().setSelectedSegmentID(b);
  alone->editing().reconcileAfterTimelineChange(0);
  EXPECT_EQ(alone->editing().selectedSegmentIDs(), UuidSet{b});
}

// Segments A, B, C, D back to back; X names no segment. Groups are given by letters.
TEST_F(TimelineReconciliationTest, GroupsAreNormalisedAgainstTheSegments) {
  // Groups are handled in stored order, and a segment stays with the first surviving group that
  // lists it. With AB and BCD the first takes A and B; the second is left with C and D, still
  // neighbours, and survives. With AB and BC the second keeps C alone, and a group needs two. AC
  // is dropped because B stands between, so A is still free for a later AB.
  const struct {
    const char* what;
    std::vector<std::string> groups;
    std::vector<std::string> expected;  // surviving groups, by their index in `groups`: "i:members"
  } cases[] = {
      {"a group of three losing one member shrinks and keeps its id", {"ABX"}, {"0:AB"}},
      {"a group left with one segment vanishes", {"AX"}, {}},
      {"a group whose members are not consecutive vanishes", {"AC"}, {}},
      {"stored out of order, kept in timeline order", {"BA"}, {"0:AB"}},
      {"an id listed twice counts once", {"AAB"}, {"0:AB"}},
      {"the earlier of two groups keeps a shared segment; the later vanishes", {"AB", "BC"}, {"0:AB"}},
      {"the later group survives with what is left", {"AB", "BCD"}, {"0:AB", "1:CD"}},
      {"a dropped group claims nothing", {"AC", "AB"}, {"1:AB"}},
      {"no groups", {}, {}},
  };
  for (const auto& c : cases) {
    TimelineProject timeline = timelineOf({1, 1, 1, 1});
    // The letters A to D follow the order of the segments; X gets an id that no segment has.
    std::map<char, Uuid> ids{{'X', Uuid::random()}};
    for (int i = 0; i < 4; ++i) ids['A' + i] = timeline.segments[static_cast<std::size_t>(i)].id;
    std::vector<Uuid> groupIDs;
    for (const std::string& letters : c.groups) {
      RecordingSegmentGroup group{Uuid::random(), {}};
      for (char letter : letters) group.segmentIDs.push_back(ids.at(letter));
      groupIDs.push_back(group.id);
      timeline.segmentGroups.push_back(group);
    }
    std::vector<RecordingSegmentGroup> expected;
    // In "1:CD" the digit picks the id of the second input group and the letters after the colon
    // are its members in timeline order. Comparing whole groups thus also checks that a survivor
    // keeps its id.
    for (const std::string& survivor : c.expected) {
      RecordingSegmentGroup group{groupIDs.at(static_cast<std::size_t>(survivor[0] - '0')), {}};
      for (char letter : survivor.substr(2)) group.segmentIDs.push_back(ids.at(letter));
      expected.push_back(group);
    }
    const auto model = pausedModel(timeline);
    // Asked before the reconciliation stores the same result, since the next check needs the
    // groups as they were given.
    EXPECT_EQ(model->editing().normalizedSegmentGroups(), expected) << c.what;
    EXPECT_EQ(model->timeline().segmentGroups, timeline.segmentGroups) << c.what << ": the query stores nothing";
    model->editing().reconcileAfterTimelineChange(0);
    EXPECT_EQ(model->timeline().segmentGroups, expected) << c.what;
    // Normalising the groups does not count as an edit, so the time of the last change stays.
    EXPECT_EQ(model->timeline().updatedAt, timeline.updatedAt) << c.what;
  }
}

TEST_F(TimelineReconciliationTest, TheTimelineIsSignalledEvenWhenTheGroupsStayAndNothingIsSaved) {
  const auto model = pausedModel(timelineOf({1, 1}));
  const PropertySignals announced(*model);
  model->editing().reconcileAfterTimelineChange(0);
  // Listeners are told exactly once, and the reconciliation itself writes nothing to disk.
  EXPECT_EQ(announced.count("timeline"), 1);
  EXPECT_FALSE(packageWritten());
}

TEST_F(TimelineReconciliationTest, ClocksAndCursorAreHeldWithinTheDurationPerState) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Paused and playback take the given cursor, held between 0 and the end: -2 and NaN give 0, 7
  // gives 5. In the other states the cursor is ignored, the playback time is clamped from 8 to 5
  // and the composition is left alone.
  const struct {
    const char* what;
    RecordingState state;
    double cursor;
    double elapsed;
    double playback;
    bool compositionFollows;
  } cases[] = {
      {"idle: both clamped, the cursor ignored", RecordingState::idle, 3, 5, 5, false},
      {"recording", RecordingState::recording, 3, 5, 5, false},
      {"countdown", RecordingState::countdown, 3, 5, 5, false},
      {"exporting", RecordingState::exporting, 3, 5, 5, false},
      {"recovery", RecordingState::recovery, 3, 5, 5, false},
      {"paused: clock at the end, cursor at the given time", RecordingState::paused, 3, 5, 3, true},
      {"paused, cursor before 0", RecordingState::paused, -2, 5, 0, true},
      {"paused, cursor not a number", RecordingState::paused, nan, 5, 0, true},
      {"paused, cursor beyond the end", RecordingState::paused, 7, 5, 5, true},
      {"playback: the cursor moves, the clock is clamped", RecordingState::playback, 3, 5, 3, true},
  };
  for (const auto& c : cases) {
    TimelineProject timeline = timelineOf({5});
    // The zoom at 1 s makes the composition at 3 and 5 s differ from the default, which shows
    // whether it followed the cursor.
    timeline.actions.push_back({Uuid::random(), 1, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)});
    const auto model = makeModel();
    model->setTimeline(timeline);
    model->setRecordingState(c.state);
    // Both clocks start beyond the 5 s of the timeline, so that clamping shows in every state.
    model->setElapsedTime(9);
    model->playback().setPlaybackTime(8);
    model->editing().reconcileAfterTimelineChange(c.cursor);
    EXPECT_EQ(model->elapsedTime(), c.elapsed) << c.what;
    EXPECT_EQ(model->playback().playbackTime(), c.playback) << c.what;
    // Worked out at the clamped time and not at the given cursor, which may be NaN or outside the
    // timeline.
    const CompositionState expected =
        c.compositionFollows ? timelineCompositionAt(timeline, c.playback) : CompositionState::defaultState();
    EXPECT_EQ(model->compositionState(), expected) << c.what;
  }
}

TEST_F(TimelineReconciliationTest, AdjacencyCountsOrderNotGapsAndFailsOnUnknownIDs) {
  TimelineProject timeline = timelineOf({1, 1, 1});
  // A runs from 0 to 1, B from 1 to 2 and C now from 10 to 11. Segments are adjacent when no other
  // one stands between them in timeline order: B and C qualify across the 8 s gap, A and C do not
  // because of B.
  timeline.segments[2].startTime = 10;  // a gap before C
  timeline.segments[2].endTime = 11;
  timeline.duration = 11;
  std::swap(timeline.segments[0], timeline.segments[1]);  // stored B, A, C
  const Uuid b = timeline.segments[0].id, a = timeline.segments[1].id, c = timeline.segments[2].id;
  const Uuid unknown = Uuid::random();
  const auto model = pausedModel(timeline);
  // An unknown id fails the whole set, even beside real neighbours, while the empty set and a
  // single known segment pass.
  const struct {
    const char* what;
    UuidSet ids;
    bool expected;
  } cases[] = {
      {"the empty set", {}, true},
      {"one segment", {c}, true},
      {"one unknown id", {unknown}, false},
      {"neighbours in timeline order, stored the other way", {a, b}, true},
      {"neighbours across a gap", {b, c}, true},
      {"with one between them", {a, c}, false},
      {"all three", {a, b, c}, true},
      {"neighbours and an unknown id", {a, b, unknown}, false},
  };
  // In this loop `c` is the case and hides the segment id of the same name.
  for (const auto& c : cases) EXPECT_EQ(model->editing().areSegmentsAdjacent(c.ids), c.expected) << c.what;
}

TEST_F(TimelineReconciliationTest, TheGroupOfASegmentIsReadAsStored) {
  TimelineProject timeline = timelineOf({1, 1, 1});
  const Uuid a = timeline.segments[0].id, b = timeline.segments[1].id, c = timeline.segments[2].id;
  const Uuid unknown = Uuid::random();
  // A stands in two stored groups, and the first also lists an id without a segment. The lookup
  // returns the first match as it is, unknown id included, and leaves tidying to the
  // normalisation. A segment in no group gives a set of itself.
  timeline.segmentGroups.push_back({Uuid::random(), {a, unknown}});
  timeline.segmentGroups.push_back({Uuid::random(), {a, b}});
  const auto model = pausedModel(timeline);
  EXPECT_EQ(model->editing().groupSegmentIDs(a), (UuidSet{a, unknown}));
  EXPECT_EQ(model->editing().groupSegmentIDs(b), (UuidSet{a, b}));
  EXPECT_EQ(model->editing().groupSegmentIDs(c), UuidSet{c});
}

}  // namespace
}  // namespace vorna
