// The derived read-only members of the workspace: the cursor, the editing guard, the end of
// the timeline, the edit range, and the composition the timeline gives at a time.
#include <gtest/gtest.h>

#include "WorkspaceTestSupport.hpp"
#include "workspace/WorkspaceDerivedState.hpp"

namespace vorna {
namespace {

using test::PropertySignals;
using test::WorkspaceModelTest;

// Checks the values derived from a workspace's state, first as free functions over hand-made
// states and lists, then through a model. stateIn gives the elapsed time, the playback time and
// the duration three different values (7, 3 and 10), so a result shows which one was read. Most
// tables name their rows, and the name is printed when a row fails. The model tests set
// properties, read the derived answers and count the change signals that follow.
WorkspaceState stateIn(RecordingState recordingState) {
  WorkspaceState state = WorkspaceState::initial(Date(0), std::nullopt);
  state.recordingState = recordingState;
  state.elapsedTime = 7;
  state.playbackTime = 3;
  state.timeline.duration = 10;
  return state;
}

TEST(WorkspaceDerivedStateTest, CurrentTimeIsTheCursorOnlyWhenPausedOrPlayingBack) {
  // A result of 7 means the elapsed time was read, 3 the playback time. Exporting and recovery
  // read the elapsed time, just as idle does.
  const struct {
    RecordingState state;
    double expected;
  } cases[] = {
      {RecordingState::idle, 7},     {RecordingState::countdown, 7}, {RecordingState::recording, 7},
      {RecordingState::paused, 3},   {RecordingState::playback, 3},  {RecordingState::exporting, 7},
      {RecordingState::recovery, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(currentTime(stateIn(c.state)), c.expected) << static_cast<int>(c.state);
  }
}

TEST(WorkspaceDerivedStateTest, CaptureIsActiveWhileRecordingOrCountingDown) {
  for (const RecordingState state :
       {RecordingState::idle, RecordingState::countdown, RecordingState::recording, RecordingState::paused,
        RecordingState::playback, RecordingState::exporting, RecordingState::recovery}) {
    // The expected value is the rule itself, so the five other states in the list must all give
    // false.
    EXPECT_EQ(isCaptureActive(state), state == RecordingState::recording || state == RecordingState::countdown)
        << static_cast<int>(state);
  }
}

TEST(WorkspaceDerivedStateTest, TheTimelineIsEmptyOnlyWithoutDurationActionsAndSegments) {
  const TimelineProject empty = TimelineProject::empty();
  TimelineProject withDuration = empty;
  withDuration.duration = 0.5;
  TimelineProject withAction = empty;
  // The action sits at time 0 and the duration stays 0, so only the presence of the action can
  // make this timeline count as not empty.
  withAction.actions.push_back({Uuid::random(), 0, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)});
  TimelineProject withOpenSegment = empty;  // a take that has just started: duration still 0
  withOpenSegment.segments.push_back({Uuid::random(), std::nullopt, 0, std::nullopt, 0});
  // Shape clips are not among the things that make a timeline count as filled, so a shape alone
  // still leaves it empty.
  TimelineProject withShapeOnly = empty;
  withShapeOnly.shapeClips.push_back(ShapeClip{});

  const struct {
    const char* what;
    // The rows refer to the timelines above without copying them, so those locals have to outlive
    // the table.
    const TimelineProject& timeline;
    bool expected;
  } cases[] = {
      {"nothing", empty, true},
      {"a duration", withDuration, false},
      {"an action", withAction, false},
      {"one open segment, duration 0", withOpenSegment, false},
      {"only a shape", withShapeOnly, true},
  };
  for (const auto& c : cases) EXPECT_EQ(isTimelineEmpty(c.timeline), c.expected) << c.what;
}

TEST(WorkspaceDerivedStateTest, RawAssetsCountOnlyForAGivenSegment) {
  const Uuid segment = Uuid::random();
  const Uuid other = Uuid::random();
  // New assets start without a segment, so the last two hold no id. Comparing optionals directly
  // would match a missing id with them and count 2; the first row expects 0.
  std::vector<RawRecordingAsset> assets(5);
  assets[0].segmentID = segment;
  assets[1].segmentID = segment;
  assets[2].segmentID = other;
  // assets[3] and assets[4] belong to no segment.

  const struct {
    const char* what;
    std::optional<Uuid> id;
    int expected;
  } cases[] = {
      {"no id, though assets without a segment exist", std::nullopt, 0},
      {"the segment", segment, 2},
      {"another segment", other, 1},
      {"a segment without assets", Uuid::random(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(countRawAssets(c.id, assets), c.expected) << c.what;
  EXPECT_EQ(countRawAssets(segment, {}), 0);
}

TEST(WorkspaceDerivedStateTest, TheEditRangeRunsFromTheSmallerToTheLargerPoint) {
  // The points may be set in either order: 4 and 1 give the range 1 to 4. Two equal points give a
  // range of no length, not a missing one, while a single missing point means there is no range.
  const struct {
    const char* what;
    std::optional<double> start;
    std::optional<double> end;
    std::optional<TimeRange> expected;
  } cases[] = {
      {"in order", 1.0, 4.0, TimeRange{1, 4}},       {"reversed", 4.0, 1.0, TimeRange{1, 4}},
      {"one point", 2.0, 2.0, TimeRange{2, 2}},      {"only In", 2.0, std::nullopt, std::nullopt},
      {"only Out", std::nullopt, 2.0, std::nullopt}, {"neither", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(editRange(c.start, c.end), c.expected) << c.what;
}

TEST(WorkspaceDerivedStateTest, TheTimelineIsEditableWhenPausedOrPlayingBackWithNothingElseUnderWay) {
  const struct {
    RecordingState state;
    bool exporting;
    bool preparing;
    bool expected;
  } cases[] = {
      {RecordingState::idle, false, false, false},
      {RecordingState::countdown, false, false, false},
      {RecordingState::recording, false, false, false},
      {RecordingState::paused, false, false, true},
      {RecordingState::playback, false, false, true},
      {RecordingState::exporting, false, false, false},
      {RecordingState::recovery, false, false, false},
      // An export that runs while the state still reads paused.
      {RecordingState::paused, true, false, false},
      {RecordingState::playback, true, false, false},
      // A take being prepared keeps the state it found until its recorders run.
      {RecordingState::paused, false, true, false},
      {RecordingState::playback, false, true, false},
  };
  for (const auto& c : cases) {
    WorkspaceState state = stateIn(c.state);
    // Both flags are set on top of the recording state, since either can be on while that state
    // still reads paused or playback. Each of them alone is enough to block editing.
    state.isExporting = c.exporting;
    state.isPreparingRecording = c.preparing;
    EXPECT_EQ(isTimelineEditable(state), c.expected)
        << static_cast<int>(c.state) << " exporting " << c.exporting << " preparing " << c.preparing;
  }
}

TEST(WorkspaceDerivedStateTest, TheCursorIsAtTheEndWithinTheSnapDistance) {
  // Times chosen so that the distances are exact in binary.
  const struct {
    const char* what;
    RecordingState state;
    double cursor;
    bool playing;
    bool preparing;
    bool expected;
  } cases[] = {
      {"at the end", RecordingState::paused, 8, false, false, true},
      {"just short of the snap distance", RecordingState::paused, 8 - 0.119, false, false, true},
      {"just beyond the snap distance", RecordingState::paused, 8 - 0.125, false, false, false},
      {"beyond the end by less", RecordingState::paused, 8.0625, false, false, true},
      {"beyond the end by more", RecordingState::paused, 8.25, false, false, false},
      {"well before", RecordingState::paused, 2, false, false, false},
      {"in playback, stopped", RecordingState::playback, 8, false, false, true},
      {"while playing", RecordingState::playback, 8, true, false, false},
      {"while recording", RecordingState::recording, 8, false, false, false},
      {"while a take is prepared", RecordingState::paused, 8, false, true, false},
  };
  for (const auto& c : cases) {
    WorkspaceState state = stateIn(c.state);
    // These replace the duration of 10 and the playback time of 3 from stateIn, which would put
    // the cursor 7 s from the end.
    state.timeline.duration = 8;
    state.playbackTime = c.cursor;
    state.isPlaybackPlaying = c.playing;
    state.isPreparingRecording = c.preparing;
    EXPECT_EQ(isCursorAtTimelineEnd(state), c.expected) << c.what;
  }
  // Exactly 0.12 s away counts as at the end.
  WorkspaceState state = stateIn(RecordingState::paused);
  // With the cursor at 0 the distance is the literal 0.12 itself, with no rounding from a
  // subtraction such as 8 - 7.88. This pins the comparison as inclusive.
  state.timeline.duration = 0.12;
  state.playbackTime = 0;
  EXPECT_TRUE(isCursorAtTimelineEnd(state));
}

class WorkspaceModelDerivedTest : public WorkspaceModelTest {};

TEST_F(WorkspaceModelDerivedTest, TheModelAnswersFromItsOwnState) {
  const auto model = makeModel();
  model->setElapsedTime(5);
  model->playback().setPlaybackTime(2);
  // In lies after Out on purpose: 3 and 1 must come back as the range 1 to 3.
  model->editing().setEditRangeStart(3.0);
  model->editing().setEditRangeEnd(1.0);
  // A new model is idle, so the current time is the elapsed 5 and not the playback time of 2.
  EXPECT_EQ(model->currentTime(), 5);
  EXPECT_FALSE(model->isTimelineEditable());
  EXPECT_EQ(model->editing().editRange(), (TimeRange{1, 3}));
  EXPECT_TRUE(model->isTimelineEmpty());

  model->setRecordingState(RecordingState::countdown);
  EXPECT_TRUE(model->isCaptureActive());
  model->setRecordingState(RecordingState::paused);
  EXPECT_FALSE(model->isCaptureActive());
  EXPECT_EQ(model->currentTime(), 2);
  EXPECT_TRUE(model->isTimelineEditable());
  // The cursor is at 2 and the end at 0, far beyond the snap distance. Moving the cursor to 0.1
  // below brings it within 0.12.
  EXPECT_FALSE(model->isCursorAtTimelineEnd()) << "the empty timeline ends at 0";
  model->playback().setPlaybackTime(0.1);
  EXPECT_TRUE(model->isCursorAtTimelineEnd());
}

// The composition at a time starts from the default composition, never from the header's.
TEST_F(WorkspaceModelDerivedTest, AppliesTheTimelineCompositionOnTheDefaultComposition) {
  const auto model = makeModel();
  // The header gets a composition unlike the default in two fields. Had the result been built on
  // the header, both would show up in the comparisons below.
  ProjectMetadata header = model->projectMetadata();
  header.compositionState.isInverted = true;
  header.compositionState.source1Percent = SplitValue::fifty;
  model->setProjectMetadata(header);

  TimelineProject timeline = model->timeline();
  timeline.duration = 6;
  timeline.actions.push_back({Uuid::random(), 2, TimelineActionType::zoom(SourceID::source2, ZoomLevel::twoHundred)});
  timeline.actions.push_back({Uuid::random(), 4, TimelineActionType::visibility(SourceID::source1, false)});
  model->setTimeline(timeline);

  CompositionState live = CompositionState::defaultState();
  // The live composition is inverted too, so the expected states below, which are not inverted,
  // also rule out building on what is currently shown.
  live.isInverted = true;
  model->setCompositionState(live);
  // Created after the set-up calls, so their signals are not counted.
  PropertySignals announced(*model);

  CompositionState atThree = CompositionState::defaultState();
  atThree.source2Zoom = ZoomLevel::twoHundred;
  // At 3 the zoom from 2 has taken effect and the visibility change at 4 has not.
  model->applyTimelineComposition(3);
  EXPECT_EQ(model->compositionState(), atThree);
  EXPECT_EQ(announced.count("compositionState"), 1);

  // Another time with the same composition: nothing to announce.
  model->applyTimelineComposition(3.5);
  EXPECT_EQ(announced.count("compositionState"), 1);

  CompositionState atFive = atThree;
  atFive.source1Visible = false;
  model->applyTimelineComposition(5);
  EXPECT_EQ(model->compositionState(), atFive);
  // Going back before the first action gives the plain default again: the result depends on the
  // time asked for, not on what was applied before.
  model->applyTimelineComposition(0);
  EXPECT_EQ(model->compositionState(), CompositionState::defaultState());
  // Three changes in all, at 3, 5 and 0; the call at 3.5 added none.
  EXPECT_EQ(announced.count("compositionState"), 3);
}

TEST_F(WorkspaceModelDerivedTest, StopPlaybackStopsAndRemembersTheCursor) {
  const auto model = makeModel();
  model->playback().setPlaybackTime(4.5);
  model->playback().setIsPlaybackPlaying(true);
  // Listens on all the property holders, not just the playback's, so that the comparison of the
  // whole map below catches a signal from elsewhere.
  PropertySignals announced(test::propertyHolders(*model));

  model->stopPlayback();
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  EXPECT_FALSE(model->playback().hasTimer());
  EXPECT_EQ(model->playback().startedAt(), std::nullopt);
  // The start time takes the cursor's position, so the place where playback stopped is kept.
  EXPECT_EQ(model->playback().startTime(), 4.5);
  EXPECT_EQ(announced.signalled(), (std::map<std::string, int>{{"isPlaybackPlaying", 1}}));

  // Stopped already: the start time follows the cursor, nothing is announced.
  model->playback().setPlaybackTime(1);
  // Setting the playback time above announces a change of its own, which must not count against
  // the second stop.
  announced.clear();
  model->stopPlayback();
  EXPECT_EQ(model->playback().startTime(), 1);
  EXPECT_TRUE(announced.signalled().empty());
}

}  // namespace
}  // namespace vorna
