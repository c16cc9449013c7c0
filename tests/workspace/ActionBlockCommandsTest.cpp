// Action blocks clicked, deleted and dragged, and paused live changes written into the
// timeline over a range, onto a block or at the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "EditingTestSupport.hpp"
#include "timeline/ActionBlocks.hpp"

namespace vorna {
namespace {

using test::EditingModelTest;
using test::timelineOf;

// The lane of source 1's zoom: it picks the blocks a test looks at and is passed along with the
// changes written to that lane.
const TimelineActionLane kZoom1 = TimelineActionLane::zoom(SourceID::source1);

TimelineAction zoomAction(double t, ZoomLevel level) {
  return {Uuid::random(), t, TimelineActionType::zoom(SourceID::source1, level)};
}

// Each test builds a paused model from a small timeline with the cursor at a chosen time, edits it
// through the model's lane editing or live controls, then checks the timeline, the selection, the
// undo stack and, in some tests, what was saved.
class ActionBlockCommandsTest : public EditingModelTest {
 protected:
  // One segment of 10 s; source 1 zoomed to 150 at 2 s and to 200 at 5 s.
  TimelineProject zoomTimeline() {
    TimelineProject timeline = timelineOf({10});
    timeline.actions = {zoomAction(2, ZoomLevel::oneFifty), zoomAction(5, ZoomLevel::twoHundred)};
    return timeline;
  }

  // Lists source 1's zoom blocks in timeline order. For `zoomTimeline` index 0 is the synthetic
  // baseline before the first action, index 1 starts at 2 s and index 2 at 5 s. The list is a
  // snapshot, so tests call it again after an edit.
  static std::vector<TimelineActionBlock> zoomBlocks(const RecordingWorkspaceModel& model) {
    std::vector<TimelineActionBlock> blocks;
    for (TimelineActionBlock& block : actionBlocks(model.timeline(), model.projectMetadata().compositionState)) {
      if (block.lane == kZoom1) blocks.push_back(std::move(block));
    }
    return blocks;
  }

  // Works the zoom out from the timeline itself, whatever the cursor or the preview shows, so a
  // test can tell a written value from a displayed one.
  static ZoomLevel zoomAt(const RecordingWorkspaceModel& model, double t) {
    return timelineCompositionAt(model.timeline(), t).source1Zoom;
  }
};

// The cursor begins at 8 s, away from the block's start at 2 s, so the jump made by the first
// click can be seen.
TEST_F(ActionBlockCommandsTest, AClickSelectsAndScrubsASecondClickDeselectsInPlace) {
  const TimelineProject timeline = zoomTimeline();
  const auto model = pausedModel(timeline, 8);
  const Uuid shape = Uuid::random();
  // A shape and a segment are both selected before the click, to show that it clears the segment
  // and leaves the shape.
  model->editing().setSelectedShapeID(shape);
  model->editing().selectSegment(timeline.segments[0].id, false);
  const TimelineActionBlock block = zoomBlocks(*model)[1];

  model->laneEditing().selectActionBlock(block);
  EXPECT_EQ(model->editing().selectedActionBlockID(), block.id);
  EXPECT_EQ(model->editing().selectedActionID(), timeline.actions[0].id);
  EXPECT_EQ(model->playback().playbackTime(), 2);
  EXPECT_EQ(model->compositionState().source1Zoom, ZoomLevel::oneFifty) << "the preview follows the cursor";
  EXPECT_EQ(model->editing().selectedShapeID(), shape) << "the shape stays selected";
  EXPECT_FALSE(model->editing().selectedSegmentID());
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());

  // Moving to 3 s, still inside the block, shows that the deselecting click does not jump back to
  // 2 s.
  model->playback().setPlaybackTime(3);
  model->laneEditing().selectActionBlock(block);
  EXPECT_FALSE(model->editing().selectedActionBlockID());
  EXPECT_FALSE(model->editing().selectedActionID());
  EXPECT_EQ(model->playback().playbackTime(), 3);
  // Selecting is not an edit: nothing is saved and there is no undo step.
  EXPECT_FALSE(packageWritten());
  EXPECT_TRUE(model->editing().undoStack().empty());
}

// The baseline block stands for the value before the first action. No action lies behind it, so
// selecting it sets a block ID but no action ID, and there is nothing to delete.
TEST_F(ActionBlockCommandsTest, ASyntheticBlockIsSelectableButNotDeletable) {
  const TimelineProject timeline = zoomTimeline();
  const auto model = pausedModel(timeline, 4);
  const TimelineActionBlock synthetic = zoomBlocks(*model)[0];
  ASSERT_TRUE(synthetic.isSyntheticBaseline);
  model->laneEditing().selectActionBlock(synthetic);
  EXPECT_EQ(model->editing().selectedActionBlockID(), synthetic.id);
  EXPECT_FALSE(model->editing().selectedActionID());
  EXPECT_FALSE(model->laneEditing().canDeleteSelectedActionBlock());
}

// The zoom is 150 from 2 s, 200 from 5 s and 150 again from 7 s. Deleting the middle block removes
// the action at 5 s; the one at 7 s would then set 150 where 150 already holds, so only the action
// at 2 s remains.
TEST_F(ActionBlockCommandsTest, DeletingAZoomBlockMergesItIntoTheOneBefore) {
  TimelineProject timeline = zoomTimeline();
  timeline.actions.push_back(zoomAction(7, ZoomLevel::oneFifty));
  const auto model = pausedModel(timeline, 6);
  model->laneEditing().selectActionBlock(zoomBlocks(*model)[2]);
  ASSERT_TRUE(model->laneEditing().canDeleteSelectedActionBlock());
  model->laneEditing().deleteSelectedActionBlock();

  EXPECT_EQ(model->timeline().actions, std::vector<TimelineAction>{timeline.actions[0]})
      << "the action at 7 repeats the restored value and goes too";
  // The baseline and one block that now runs from 2 s to the segment's end at 10 s.
  ASSERT_EQ(zoomBlocks(*model).size(), 2u);
  EXPECT_EQ(zoomBlocks(*model)[1].endTime, 10);
  EXPECT_FALSE(model->editing().selectedActionBlockID());
  EXPECT_FALSE(model->editing().selectedActionID());
  // Both the starting cursor, 6 s, and the deleted block's start, 5 s, showed 200 before, so 150
  // here means the preview was refreshed after the deletion.
  EXPECT_EQ(model->compositionState().source1Zoom, ZoomLevel::oneFifty);
  EXPECT_EQ(savedTimeline().actions.size(), 1u);
  // One undo brings back both actions, the deleted one and the redundant one.
  model->editing().undo();
  EXPECT_EQ(model->timeline().actions, timeline.actions);
}

// An ID that matches no block changes nothing in the timeline, yet the command still runs to its
// end: it records an undo step, clears the selection and saves.
TEST_F(ActionBlockCommandsTest, AStaleBlockIDLeavesItsUndoStepAndSaves) {
  const auto model = pausedModel(zoomTimeline(), 6);
  model->editing().setSelectedActionBlockID("no such block");
  const TimelineProject before = model->timeline();
  model->laneEditing().deleteSelectedActionBlock();
  EXPECT_EQ(model->timeline(), before);
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
  EXPECT_FALSE(model->editing().selectedActionBlockID());
  EXPECT_TRUE(packageWritten());
}

// Source 2's visibility action at 3.5 s is in another lane, so it adds no zoom block and index 2
// is still the zoom to 200 at 5 s. Dropped at 3.6 s, that block is pulled the 0.1 s to 3.5 s.
TEST_F(ActionBlockCommandsTest, ABlockDroppedNearAnotherLanesActionLandsOnItAndStaysSelected) {
  TimelineProject timeline = zoomTimeline();
  timeline.actions.push_back({Uuid::random(), 3.5, TimelineActionType::visibility(SourceID::source2, false)});
  const auto model = pausedModel(timeline, 9);
  const TimelineActionBlock dragged = zoomBlocks(*model)[2];
  model->laneEditing().moveActionBlock(dragged, 3.6);

  // Looked up by ID, because moving from 5 s to 3.5 s takes the action ahead of others in time and
  // its index may change.
  const auto moved = std::find_if(model->timeline().actions.begin(), model->timeline().actions.end(),
                                  [&](const TimelineAction& a) { return a.id == *dragged.sourceActionID; });
  ASSERT_NE(moved, model->timeline().actions.end());
  EXPECT_EQ(moved->timestamp, 3.5);
  // Block IDs, lane and start are read back from the model: the selection has to follow the block
  // to its new start, with the cursor there too.
  const std::optional<TimelineActionBlock> selected = model->editing().selectedActionBlock();
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->startTime, 3.5);
  EXPECT_EQ(selected->lane, kZoom1);
  EXPECT_EQ(model->editing().selectedActionID(), dragged.sourceActionID);
  EXPECT_EQ(model->playback().playbackTime(), 3.5);
  EXPECT_EQ(model->editing().undoStack().size(), 1u);

  // The NaN drop is compared with the state after the first move, so it must neither alter the
  // timeline nor add a second undo step.
  const TimelineProject after = model->timeline();
  model->laneEditing().moveActionBlock(*selected, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(model->timeline(), after);
  EXPECT_EQ(model->editing().undoStack().size(), 1u) << "a NaN drop time is ignored";
}

// The paused live change as its caller runs it: the routine on its own, then the timeline's
// value where it was written.
TEST_F(ActionBlockCommandsTest, ALiveChangeOverARangeWritesTheRangeAndSetsTheGhost) {
  // The selected block starts at 5 s and the cursor is set at 8 s, both outside the range, so a
  // value written to either instead of the range would show up in the checks below.
  const auto model = pausedModel(zoomTimeline(), 8);
  model->laneEditing().selectActionBlock(zoomBlocks(*model)[2]);
  model->playback().setPlaybackTime(8);
  // The points are set in reverse, the start after the end; `editRange` still gives 3 to 4.5.
  model->editing().setEditRangeStart(4.5);
  model->editing().setEditRangeEnd(3);
  const auto change = TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneSeventyFive);
  model->laneEditing().applyLiveChangeToTimeline(model->playback().playbackTime(), change, kZoom1);

  EXPECT_EQ(zoomAt(*model, 2.5), ZoomLevel::oneFifty);
  // The range includes its start and excludes its end: 3 and 4.4 have the new value, 4.5 has the
  // old one.
  EXPECT_EQ(zoomAt(*model, 3), ZoomLevel::oneSeventyFive);
  EXPECT_EQ(zoomAt(*model, 4.4), ZoomLevel::oneSeventyFive);
  EXPECT_EQ(zoomAt(*model, 4.5), ZoomLevel::oneFifty) << "the lane's old value resumes at the range end";
  EXPECT_EQ(zoomAt(*model, 5), ZoomLevel::twoHundred);
  // The overlay holds the lane and two whole compositions that differ only in this zoom: 150,
  // which held in the range before, and 175, which was written.
  CompositionState before = CompositionState::defaultState();
  before.source1Zoom = ZoomLevel::oneFifty;
  CompositionState target = before;
  target.source1Zoom = ZoomLevel::oneSeventyFive;
  EXPECT_EQ(model->editing().rangeEditDestinationOverlay(), (RangeEditDestinationOverlay{kZoom1, before, target}));
  EXPECT_FALSE(model->editing().selectedActionBlockID());
  EXPECT_FALSE(model->editing().selectedActionID());
  EXPECT_EQ(model->editing().editRange(), (TimeRange{3, 4.5})) << "the points stay for further changes";
}

// Two ways past the range. In the first the range is too short and the selected block is in the
// changed lane, so the block takes the value. In the second there is no range and the selected
// block is in another lane, so the value goes in at the cursor.
TEST_F(ActionBlockCommandsTest, ARangeBelowTheMinimumFallsBackToTheBlockOrThePoint) {
  const auto change = TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneTwentyFive);
  {
    const auto model = pausedModel(zoomTimeline(), 8);
    const TimelineActionBlock block = zoomBlocks(*model)[1];
    model->laneEditing().selectActionBlock(block);
    // Selecting the block moved the cursor to 2 s. Back at 8 s, a write at the cursor can be told
    // from a write to the block.
    model->playback().setPlaybackTime(8);
    model->editing().setEditRangeStart(2);
    model->editing().setEditRangeEnd(2.04);
    // Put there beforehand so that the check at the end shows the change clearing an overlay left
    // from earlier.
    model->editing().setRangeEditDestinationOverlay(RangeEditDestinationOverlay{});
    model->laneEditing().applyLiveChangeToTimeline(model->playback().playbackTime(), change, kZoom1);
    EXPECT_EQ(zoomAt(*model, 2), ZoomLevel::oneTwentyFive) << "the selected block took the value";
    EXPECT_EQ(zoomAt(*model, 8), ZoomLevel::twoHundred) << "not the cursor";
    EXPECT_EQ(model->editing().selectedActionBlockID(), block.id);
    EXPECT_FALSE(model->editing().rangeEditDestinationOverlay());
  }
  {
    const auto model = pausedModel(zoomTimeline(), 8);
    model->laneEditing().selectActionBlock(zoomBlocks(*model)[1]);
    model->playback().setPlaybackTime(8);
    model->laneEditing().applyLiveChangeToTimeline(8, TimelineActionType::visibility(SourceID::source1, false),
                                                   TimelineActionLane::visibility(SourceID::source1));
    // Source 1 is still visible just before the cursor and hidden from 8 s on, and the zoom block
    // that was selected keeps its 150.
    EXPECT_TRUE(timelineCompositionAt(model->timeline(), 7.9).source1Visible) << "a block of another lane";
    EXPECT_FALSE(timelineCompositionAt(model->timeline(), 8).source1Visible) << "written at the cursor";
    EXPECT_EQ(zoomAt(*model, 2), ZoomLevel::oneFifty);
  }
}

// The second change comes 0.00005 s after the first, which counts as the same instant. The action
// keeps its ID and its time of 8 s and only its value changes, so there are still three actions:
// the two of `zoomTimeline` and this one.
TEST_F(ActionBlockCommandsTest, ASecondChangeAtTheSameInstantRewritesTheFirst) {
  const auto model = pausedModel(zoomTimeline(), 8);
  model->laneEditing().applyLiveChangeToTimeline(8, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneHundred),
                                                 kZoom1);
  ASSERT_EQ(model->timeline().actions.size(), 3u);
  const Uuid written = model->timeline().actions.back().id;
  model->laneEditing().applyLiveChangeToTimeline(
      8.00005, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty), kZoom1);
  ASSERT_EQ(model->timeline().actions.size(), 3u);
  EXPECT_EQ(model->timeline().actions.back().id, written);
  EXPECT_EQ(model->timeline().actions.back().timestamp, 8);
  EXPECT_EQ(zoomAt(*model, 8), ZoomLevel::oneFifty);
}

// The only segment is cut to end at 6 s, which leaves the cursor at 8 s outside it. The routine is
// called directly here, and the timeline stays equal to the one it was given.
TEST_F(ActionBlockCommandsTest, ACursorInNoSegmentChangesNoAction) {
  TimelineProject timeline = zoomTimeline();
  timeline.segments.front().endTime = 6;
  const auto model = pausedModel(timeline, 8);
  model->laneEditing().applyLiveChangeToTimeline(8, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneHundred),
                                                 kZoom1);
  EXPECT_EQ(model->timeline(), timeline);
}

// Through the live controls while paused: each change is one undo step, normalised, saved,
// and the preview shows the timeline at the cursor afterwards.
TEST_F(ActionBlockCommandsTest, PausedLiveControlsEditTheTimelineAsOneUndoStepEach) {
  // Each part below builds its own model from this same timeline, so the undo counts start again
  // from nothing.
  const TimelineProject timeline = zoomTimeline();
  {
    const auto model = pausedModel(timeline, 8);
    model->editing().setEditRangeStart(3);
    model->editing().setEditRangeEnd(4.5);
    model->direction().setZoom(ZoomLevel::oneSeventyFive, SourceID::source1);
    EXPECT_EQ(zoomAt(*model, 3), ZoomLevel::oneSeventyFive);
    EXPECT_EQ(zoomAt(*model, 4.5), ZoomLevel::oneFifty);
    EXPECT_TRUE(model->editing().rangeEditDestinationOverlay());
    EXPECT_EQ(model->editing().editRange(), (TimeRange{3, 4.5}));
    // The control was set to 175, but that was written to the range from 3 to 4.5 s; at the
    // cursor, 8 s, the timeline still has 200, and the preview returns to it.
    EXPECT_EQ(model->compositionState().source1Zoom, ZoomLevel::twoHundred) << "the timeline at the cursor";
    // The one undo entry is the whole timeline as it was before the change.
    EXPECT_EQ(model->editing().undoStack(), std::vector<TimelineProject>{timeline});
    EXPECT_EQ(savedTimeline().actions, model->timeline().actions);
    model->editing().undo();
    EXPECT_EQ(model->timeline().actions, timeline.actions);
  }
  {
    const auto model = pausedModel(timeline, 8);
    model->laneEditing().selectActionBlock(zoomBlocks(*model)[1]);
    // Selecting the block took the cursor to 2 s; at 8 s it lies in the next block, whose 200 must
    // stay untouched.
    model->playback().setPlaybackTime(8);
    model->editing().setEditRangeStart(2);
    model->editing().setEditRangeEnd(2.04);
    model->direction().setZoom(ZoomLevel::oneTwentyFive, SourceID::source1);
    EXPECT_EQ(zoomAt(*model, 2), ZoomLevel::oneTwentyFive) << "a range of 0.04 s edits the selected block";
    EXPECT_EQ(zoomAt(*model, 8), ZoomLevel::twoHundred);
    EXPECT_EQ(model->editing().editRange(), (TimeRange{2, 2.04}));
    EXPECT_EQ(model->editing().undoStack().size(), 1u);
    EXPECT_EQ(savedTimeline().actions, model->timeline().actions);
  }
  {
    const auto model = pausedModel(timeline, 8);
    model->applyTimelineComposition(8);
    // Two changes at one cursor time share a single action, yet each is its own undo step: three
    // actions, but two entries on the undo stack.
    model->direction().setZoom(ZoomLevel::oneHundred, SourceID::source1);
    model->direction().setZoom(ZoomLevel::oneFifty, SourceID::source1);
    EXPECT_EQ(model->timeline().actions.size(), 3u) << "the second change at 8 s rewrote the first";
    EXPECT_EQ(zoomAt(*model, 8), ZoomLevel::oneFifty);
    EXPECT_EQ(model->editing().undoStack().size(), 2u);
    EXPECT_EQ(savedTimeline().actions, model->timeline().actions);
  }
}

// With the cursor at 8 s, past the segment's end at 6 s, the toggle writes no action. Going
// through the live control still stamps `updatedAt`, adds an undo step and saves.
TEST_F(ActionBlockCommandsTest, APausedLiveChangeInNoSegmentStillStampsAndSaves) {
  TimelineProject timeline = zoomTimeline();
  timeline.segments.front().endTime = 6;
  const auto model = pausedModel(timeline, 8);
  model->direction().toggleSourceVisible(SourceID::source2);
  EXPECT_EQ(model->timeline().actions, timeline.actions);
  EXPECT_NE(model->timeline().updatedAt, timeline.updatedAt);
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
  EXPECT_TRUE(packageWritten());
  // The toggle hid source 2 for a moment at most: as no action recorded it, the timeline at the
  // cursor still has the source visible.
  EXPECT_TRUE(model->compositionState().source2Visible) << "the preview shows the timeline again";
}

}  // namespace
}  // namespace vorna
