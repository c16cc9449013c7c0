// The In/Out range, cuts, trims, the segment split and the cursor's frame steps and jumps, on
// a paused workspace whose package is read back from disk.
#include <gtest/gtest.h>

#include <limits>

#include "EditingTestSupport.hpp"

namespace vorna {
namespace {

using test::EditingModelTest;
using test::timelineOf;

// Issues editing commands at a given cursor time and checks the outcome twice: in the model (range
// points, cursor, selection, undo stack) and in the package on disk. Most tests build a paused
// model whose second argument is the cursor time, place In and Out or a selection with plain
// setters, and then run one command. A cut or trim that takes effect adds one undo step and is
// saved, while a refused one leaves timeline, range and package as they were. Cursor steps and
// jumps neither save nor add to the undo history.
class EditRangeTest : public EditingModelTest {
 protected:
  // The content does not matter: the tests ask whether an overlay is present, so any valid one
  // will do.
  static RangeEditDestinationOverlay someOverlay() {
    return {TimelineActionLane::layout(), CompositionState::defaultState(), CompositionState::defaultState()};
  }
};

TEST_F(EditRangeTest, SettingInAndOutFollowsTheFourStates) {
  using Points = std::pair<std::optional<double>, std::optional<double>>;
  const std::optional<double> none;
  // The cursor is at 3 in every case. A point completes the range when just the other one is set;
  // in the other states it begins a new range and drops the opposite point. With 1 and 5 set, In
  // gives 3 and no Out, not 3 to 5.
  const struct {
    const char* what;
    Points before;
    bool setIn;  // else Out
    Points after;
  } cases[] = {
      {"neither, In", {none, none}, true, {3, none}},
      {"neither, Out", {none, none}, false, {none, 3}},
      {"In only, In again begins anew", {1, none}, true, {3, none}},
      {"In only, Out completes", {1, none}, false, {1, 3}},
      {"Out only, In completes", {none, 5}, true, {3, 5}},
      {"Out only, Out again", {none, 5}, false, {none, 3}},
      {"both, In clears Out", {1, 5}, true, {3, none}},
      {"both, Out clears In", {1, 5}, false, {none, 3}},
  };
  for (const auto& c : cases) {
    const auto model = pausedModel(timelineOf({10}), 3);
    // The plain setters put the points in place without saving, so the write checked below comes
    // from the command.
    model->editing().setEditRangeStart(c.before.first);
    model->editing().setEditRangeEnd(c.before.second);
    model->editing().setRangeEditDestinationOverlay(someOverlay());
    c.setIn ? model->editing().setEditRangeStartAtCursor() : model->editing().setEditRangeEndAtCursor();
    EXPECT_EQ(Points(model->editing().editRangeStart(), model->editing().editRangeEnd()), c.after) << c.what;
    EXPECT_FALSE(model->editing().rangeEditDestinationOverlay()) << c.what;
    EXPECT_TRUE(packageWritten()) << c.what;
    // The cases share one package path. Without removing the document, the next case would find
    // this one's file and count it as its own save.
    std::filesystem::remove(paths().timelineJSON);
  }
}

TEST_F(EditRangeTest, PointsOutOfOrderFormARangeAndASecondInClearsOut) {
  const auto model = pausedModel(timelineOf({10}), 5);
  // Out is placed at 5 and In later at 8, so In lies after Out. The range still reads 5 to 8,
  // lower bound first.
  model->editing().setEditRangeEndAtCursor();
  model->playback().setPlaybackTime(8);
  model->editing().setEditRangeStartAtCursor();
  EXPECT_EQ(model->editing().editRange(), (TimeRange{5, 8}));
  // Both points are set now, so a further In starts over: it takes 3 and drops Out. With one point
  // missing there is no range at all.
  model->playback().setPlaybackTime(3);
  model->editing().setEditRangeStartAtCursor();
  EXPECT_EQ(model->editing().editRangeStart(), 3);
  EXPECT_FALSE(model->editing().editRangeEnd());
  EXPECT_FALSE(model->editing().editRange());
}

TEST_F(EditRangeTest, InSnapsTheCursorToANearbyAction) {
  TimelineProject timeline = timelineOf({10});
  timeline.actions.push_back({Uuid::random(), 4, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)});
  // The action at 4 is 0.11 s from the cursor, near enough to attract it. At 4.13 it is 0.13 s
  // away and the point stays where the cursor is, so the two times close in on the snapping
  // distance from both sides.
  const auto model = pausedModel(timeline, 4.11);
  model->editing().setEditRangeStartAtCursor();
  EXPECT_EQ(model->editing().editRangeStart(), 4);
  model->playback().setPlaybackTime(4.13);
  model->editing().setEditRangeStartAtCursor();
  EXPECT_EQ(model->editing().editRangeStart(), 4.13);
}

TEST_F(EditRangeTest, CompletingARangeSetsTheMissingPointAndSavesEvenWhenNothingChanged) {
  const auto model = pausedModel(timelineOf({10}));
  model->editing().completeEditRange(4);
  EXPECT_FALSE(model->editing().editRangeStart());
  EXPECT_FALSE(model->editing().editRangeEnd());
  EXPECT_TRUE(packageWritten()) << "neither point set: nothing changes, yet the workspace is saved";

  // With In at 2, Out is the missing point. The time -1 is clamped to 0, which puts Out before In,
  // and the range comes out ordered as 0 to 2.
  model->editing().setEditRangeStart(2);
  model->editing().completeEditRange(-1);
  EXPECT_EQ(model->editing().editRange(), (TimeRange{0, 2})) << "the pointer time is clamped and snapped";

  // The document already exists from the saves above, so its mere presence proves nothing. It is
  // aged first, and an unchanged time afterwards shows that the NaN call did not write.
  const auto aged = ageTimelineDocument();
  model->editing().completeEditRange(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(timelineDocumentWritten(), aged) << "a NaN time is ignored";
  EXPECT_EQ(model->editing().editRange(), (TimeRange{0, 2}));
}

TEST_F(EditRangeTest, ClearingLeavesAGhostAloneWhenNoPointIsSetAndSavesOnlyWhatItCleared) {
  const auto model = pausedModel(timelineOf({10}));
  // A ghost is set without any range point or selection. Neither clearing command has anything of
  // its own to clear, so both must leave the ghost and the disk alone.
  model->editing().setRangeEditDestinationOverlay(someOverlay());
  model->editing().clearEditRange();
  model->editing().clearSelectionOrRange();
  EXPECT_TRUE(model->editing().rangeEditDestinationOverlay());
  EXPECT_FALSE(packageWritten());

  model->editing().setSelectedShapeID(Uuid::random());
  model->editing().clearSelectionOrRange();
  EXPECT_FALSE(model->editing().selectedShapeID());
  EXPECT_TRUE(model->editing().rangeEditDestinationOverlay()) << "a selection alone leaves the ghost";
  EXPECT_TRUE(packageWritten());

  // One point is enough for the range to count as set, and the ghost then goes with it.
  model->editing().setEditRangeEnd(4);
  model->editing().clearEditRange();
  EXPECT_FALSE(model->editing().editRangeEnd());
  EXPECT_FALSE(model->editing().rangeEditDestinationOverlay());
}

TEST_F(EditRangeTest, EscapeClearsTheRangeAndEverySelection) {
  TimelineProject timeline = timelineOf({4, 4});
  const auto model = pausedModel(timeline);
  model->editing().setEditRangeStart(1);
  model->editing().setEditRangeEnd(3);
  // These ids match nothing in the timeline. Clearing must drop a selection whether or not the
  // selected thing exists.
  model->editing().setSelectedActionID(Uuid::random());
  model->editing().setSelectedActionBlockID("block");
  model->editing().setSelectedSegmentIDs({timeline.segments[0].id});
  model->editing().setSelectedSegmentID(timeline.segments[0].id);
  model->editing().clearSelectionOrRange();
  // Each optional is tested for presence, not for its value, so a point left at 0 would also fail
  // here.
  EXPECT_FALSE(model->editing().editRangeStart() || model->editing().editRangeEnd() ||
               model->editing().selectedActionID() || model->editing().selectedActionBlockID() ||
               model->editing().selectedSegmentID());
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
  EXPECT_TRUE(packageWritten());
}

TEST_F(EditRangeTest, CutsShorterThanTheMinimumOrWithTimesNotFiniteDoNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A span is judged after clamping to the timeline: 12 to 20 on 10 s of material leaves nothing
  // to cut. Infinity is not clamped to the end but refused, so 2 to infinity does not remove the
  // tail.
  const struct {
    const char* what;
    double start;
    double end;
  } cases[] = {
      {"0.04 s", 4, 4.04},   {"reversed", 6, 4},       {"wholly after the end", 12, 20},
      {"NaN start", nan, 4}, {"infinite end", 2, inf},
  };
  for (const auto& c : cases) {
    const auto model = pausedModel(timelineOf({10}), 5);
    const TimelineProject before = model->timeline();
    // A cut that takes effect clears In and Out. The range of 1 to 2 must therefore survive as a
    // sign that the refused cut stopped before changing anything.
    model->editing().setEditRangeStart(1);
    model->editing().setEditRangeEnd(2);
    model->editing().cutRange(c.start, c.end);
    EXPECT_EQ(model->timeline(), before) << c.what;
    EXPECT_TRUE(model->editing().undoStack().empty()) << c.what;
    EXPECT_EQ(model->editing().editRange(), (TimeRange{1, 2})) << c.what;
    EXPECT_FALSE(packageWritten()) << c.what;
  }
}

// In 12.30 and Out 12.35 lie 0.049999999999998934 apart in doubles: the cut of 0.05 s acts
// there as it does at 1.00 to 1.05.
TEST_F(EditRangeTest, ACutOfTheMinimumSpanCutsWhereverItLies) {
  // A bare comparison of the difference with 0.05 would refuse the first pair. The allowance for
  // rounding has to stay small, since the test above expects 0.04 s to be refused.
  const struct { double in, out; } cases[] = {{12.30, 12.35}, {2.1, 2.15}, {7.7, 7.75}, {1.0, 1.05}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " to " << c.out);
    const auto model = pausedModel(timelineOf({20}), 5);
    model->editing().setEditRangeStart(c.in);
    model->editing().setEditRangeEnd(c.out);
    const std::optional<TimeRange> range = model->editing().editRange();
    ASSERT_TRUE(range);
    // The bounds go through the model's own range, so the cut receives the same doubles that
    // setting In and Out produces.
    model->editing().cutRange(range->lower, range->upper);
    // 20 s less 0.05 s is 19.95 s. The tolerance covers rounding in the subtraction and is far
    // below the length of the cut.
    EXPECT_NEAR(model->timeline().duration, 19.95, 1e-9);
    EXPECT_EQ(model->editing().undoStack().size(), 1u);
    EXPECT_NEAR(savedTimeline().duration, 19.95, 1e-9);
  }
}

TEST_F(EditRangeTest, ACutFromBeforeTheStartRemovesTheHeadAndPutsTheCursorOnTheCut) {
  const auto model = pausedModel(timelineOf({4, 6}), 7);
  model->editing().setEditRangeStart(1);
  model->editing().setEditRangeEnd(3);
  model->editing().setRangeEditDestinationOverlay(someOverlay());
  const TimelineProject before = model->timeline();
  // The start of -3 is clamped to 0, so 2 s go: 10 s become 8 and the first segment keeps 2 of its
  // 4 s. The cursor moves from 7 to the cut at 0; it does not follow its material to 5.
  model->editing().cutRange(-3, 2);
  EXPECT_DOUBLE_EQ(model->timeline().duration, 8);
  EXPECT_DOUBLE_EQ(model->timeline().segments.front().endTime.value(), 2);
  EXPECT_EQ(model->playback().playbackTime(), 0);
  EXPECT_FALSE(model->editing().editRangeStart() || model->editing().editRangeEnd() ||
               model->editing().rangeEditDestinationOverlay());
  ASSERT_EQ(model->editing().undoStack().size(), 1u);
  // The undo step holds the timeline from before the cut, taken before any segment was shortened.
  EXPECT_EQ(model->editing().undoStack().back(), before);
  EXPECT_DOUBLE_EQ(savedTimeline().duration, 8);

  model->editing().undo();
  EXPECT_EQ(model->timeline().segments, before.segments);
}

TEST_F(EditRangeTest, TrimmingTheEndCutsFromTheSnappedCursor) {
  // The cursor is 0.1 s past the edge between the segments. Cutting from the raw cursor would
  // leave a 0.1 s stub of the second segment and a duration of 4.1.
  const auto model = pausedModel(timelineOf({4, 6}), 4.1);
  model->editing().trimTimelineEnd();
  EXPECT_DOUBLE_EQ(model->timeline().duration, 4) << "the cursor snapped onto the segment edge at 4";
  EXPECT_DOUBLE_EQ(savedTimeline().duration, 4);
  EXPECT_DOUBLE_EQ(model->playback().playbackTime(), 4);

  // Between 3.97 and the end at 4 lie 0.03 s, under the 0.05 s minimum even without snapping. The
  // trim must then add no undo step.
  model->playback().setPlaybackTime(3.97);
  const auto undoDepth = model->editing().undoStack().size();
  model->editing().trimTimelineEnd();
  EXPECT_DOUBLE_EQ(model->timeline().duration, 4) << "less than the minimum left after the snapped cursor";
  EXPECT_EQ(model->editing().undoStack().size(), undoDepth);
}

TEST_F(EditRangeTest, TrimsOfTheSelectedChunksNeedTheCursorStrictlyInside) {
  // The middle segment runs from 3 to 7 s. With the cursor at 5, a left trim removes 3 to 5 and a
  // right trim 5 to 7, so either leaves 8 of 10 s. On an edge or outside there is nothing to trim.
  const TimelineProject timeline = timelineOf({3, 4, 3});
  const Uuid middle = timeline.segments[1].id;
  const struct {
    const char* what;
    double cursor;
    bool left;
    double duration;  // after the trim
  } cases[] = {
      {"left, cursor inside", 5, true, 8},
      {"right, cursor inside", 5, false, 8},
      {"left, cursor on the selection's start", 3, true, 10},
      {"right, cursor on the selection's end", 7, false, 10},
      {"left, cursor outside", 8.5, true, 10},
  };
  for (const auto& c : cases) {
    const auto model = pausedModel(timeline, c.cursor);
    model->editing().selectSegment(middle, false);
    c.left ? model->editing().trimSelectedSegmentsLeft() : model->editing().trimSelectedSegmentsRight();
    EXPECT_DOUBLE_EQ(model->timeline().duration, c.duration) << c.what;
    // The expected undo depth follows from the expected duration: below 10 a trim took place and
    // added one step, at 10 it was refused and added none.
    EXPECT_EQ(model->editing().undoStack().size(), c.duration < 10 ? 1u : 0u) << c.what;
  }
}

TEST_F(EditRangeTest, SplitKeepsTheLeftPartSelected) {
  const TimelineProject timeline = timelineOf({4, 6});
  const Uuid second = timeline.segments[1].id;
  const auto model = pausedModel(timeline, 7);
  // The second segment runs from 4 to 10 s, so the cursor at 7 splits it into 4 to 7 and 7 to 10.
  model->editing().selectSegment(second, false);
  model->editing().splitSelectedSegment();
  ASSERT_EQ(model->timeline().segments.size(), 3u);
  // The left part keeps the old id, which is why the selection still points at it; the right part
  // becomes the third segment.
  EXPECT_EQ(model->timeline().segments[1].id, second);
  EXPECT_EQ(model->timeline().segments[1].endTime, 7);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), UuidSet{second});
  EXPECT_EQ(model->editing().selectedSegmentID(), second);
  EXPECT_EQ(model->playback().playbackTime(), 7);
  EXPECT_EQ(savedTimeline().segments.size(), 3u);

  model->playback().setPlaybackTime(6.98);
  model->editing().splitSelectedSegment();
  EXPECT_EQ(model->timeline().segments.size(), 3u) << "0.02 s from the part's end: no split point";
}

TEST_F(EditRangeTest, FrameStepsAndJumpsMoveTheCursorOnly) {
  // Segment starts lie at 0, 0.49 and 4 s and the end at 10. The cursor begins 0.01 s after the
  // second start, inside one frame of 1/30 s.
  TimelineProject timeline = timelineOf({0.49, 3.51, 6});
  auto model = pausedModel(timeline, 0.5);
  ProjectMetadata metadata = model->projectMetadata();
  // The rate is fixed because both the frame steps and the one-frame margin of the backward jump
  // depend on it.
  metadata.exportSettings.framesPerSecond = 30;
  model->setProjectMetadata(metadata);

  model->editing().jumpToPreviousSegmentStart();
  EXPECT_EQ(model->playback().playbackTime(), 0) << "0.49 s lies within one frame of the cursor";
  model->editing().jumpToNextSegmentStart();
  EXPECT_EQ(model->playback().playbackTime(), 0.49);
  model->editing().jumpToNextSegmentStart();
  EXPECT_EQ(model->playback().playbackTime(), 4);
  model->editing().jumpToNextSegmentStart();
  EXPECT_EQ(model->playback().playbackTime(), 10) << "after the last start: the end";
  // Fifteen frames at 30 per second are 0.5 s, from 10 back to 9.5. A hundred frames forward would
  // reach about 12.83, past the end, and are held at 10.
  model->editing().stepFrames(-15);
  EXPECT_DOUBLE_EQ(model->playback().playbackTime(), 9.5);
  model->editing().stepFrames(100);
  EXPECT_EQ(model->playback().playbackTime(), 10) << "held at the end";

  // A rate of 0 must not end in a division by zero: one step goes from 2 to 3.
  metadata.exportSettings.framesPerSecond = 0;
  model->setProjectMetadata(metadata);
  model->playback().setPlaybackTime(2);
  model->editing().stepFrames(1);
  EXPECT_EQ(model->playback().playbackTime(), 3) << "a frame rate of 0 steps a whole second";
  EXPECT_FALSE(packageWritten());
  EXPECT_TRUE(model->editing().undoStack().empty());

  model->setRecordingState(RecordingState::idle);
  model->editing().stepFrames(1);
  EXPECT_EQ(model->playback().playbackTime(), 3) << "not editable";
}

TEST_F(EditRangeTest, CommandsAreRefusedWhilePlaying) {
  // The cursor, the cut and the trim would all be valid on a paused model, so playing is the sole
  // reason for refusal.
  const auto model = pausedModel(timelineOf({10}), 5);
  model->playback().setIsPlaybackPlaying(true);
  model->editing().setEditRangeStartAtCursor();
  model->editing().cutRange(1, 3);
  model->editing().trimTimelineEnd();
  EXPECT_FALSE(model->editing().editRangeStart());
  EXPECT_DOUBLE_EQ(model->timeline().duration, 10);
  EXPECT_FALSE(packageWritten());
  model->editing().stepFrames(30);
  // This test does not set a frame rate, so it asks for movement and not for an exact time.
  EXPECT_GT(model->playback().playbackTime(), 5) << "frame steps work during playback";
}

}  // namespace
}  // namespace vorna
