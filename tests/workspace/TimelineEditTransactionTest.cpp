// The edit transaction with its undo and redo stacks, on a real package read back from disk:
// the depth of 20, empty stacks, redo emptied by an edit, round trips, where undo leaves the
// clocks, the cursor and the live composition, playback, the range ghost, and undo refused
// while a take is under way.
#include <gtest/gtest.h>

#include "EditingTestSupport.hpp"

namespace vorna {
namespace {

using test::EditingModelTest;
using test::PropertySignals;
using test::segmentStarts;
using test::timelineOf;

// Two kinds of edit serve the tests: moving a chunk changes the order of the same segments, while
// replaceTimeline can swap in a timeline of another length, which is what the clocks and the
// cursor react to.
class TimelineEditTransactionTest : public EditingModelTest {
 protected:
  // Moves the chunk that stands last to the front: every call changes the order.
  static void moveLastChunkFirst(RecordingWorkspaceModel& model) {
    const auto units = model.editing().segmentExportUnits();
    // The chunk is named by the first of its segments. With chunks of 2, 3 and 4 s the order runs
    // 4-2-3, 3-4-2 and back to 2-3-4, so neighbouring states differ. With a single chunk there
    // would be no change.
    model.editing().moveSegments({units.back().segments.front().id}, 0);
  }

  // An edit that replaces the timeline by `next`, under the usual guard.
  static TimelineEditOutcome replaceTimeline(RecordingWorkspaceModel& model, TimelineProject next) {
    // The edit ignores the current timeline and hands back its own copy of `next`. With no guard
    // named the default one decides, so the model must be paused or in stopped playback, or the
    // outcome is `refused`.
    return model.editing().runTimelineEdit(
        {.compute = [next](const TimelineProject&) { return next; }, .reconcile = Reconciliation::atCurrentTime});
  }

  static CompositionState zoomedSource1() {
    CompositionState composition = CompositionState::defaultState();
    composition.source1Zoom = ZoomLevel::oneFifty;
    return composition;
  }
};

// An edit pushes the timeline it replaces, and the oldest entry falls off beyond 20. After 21
// edits `before[0]` is gone and the stack runs from `before[1]` at the front to `before[20]` at
// the back, which undo takes first.
TEST_F(TimelineEditTransactionTest, TwentyOneEditsLeaveTwentyUndoStepsAndTheFirstIsLost) {
  const auto model = pausedModel(timelineOf({2, 3, 4}));
  std::vector<TimelineProject> before;
  for (int edit = 0; edit < 21; ++edit) {
    before.push_back(model->timeline());
    moveLastChunkFirst(*model);
    // Stops the test if a move had no effect, since equal neighbours would let the stack
    // comparisons below pass for the wrong entry.
    ASSERT_NE(model->timeline(), before.back()) << "edit " << edit;
  }
  ASSERT_EQ(model->editing().undoStack().size(), 20u);
  EXPECT_EQ(model->editing().undoStack().front(), before[1]);
  EXPECT_EQ(model->editing().undoStack().back(), before[20]);

  for (int step = 0; step < 20; ++step) model->editing().undo();
  EXPECT_EQ(model->timeline(), before[1]) << "the state before the first edit is gone";
  EXPECT_FALSE(model->editing().canUndo());
  EXPECT_EQ(model->editing().redoStack().size(), 20u);
  EXPECT_EQ(segmentStarts(savedTimeline()), segmentStarts(before[1]));
}

TEST_F(TimelineEditTransactionTest, UndoAndRedoOnEmptyStacksChangeAndSaveNothing) {
  const auto model = pausedModel(timelineOf({2, 3}), 1);
  // Created after the model is set up, so whatever it records comes from the undo and redo calls
  // below.
  const PropertySignals announced(test::propertyHolders(*model));
  const TimelineProject timeline = model->timeline();
  model->editing().undo();
  model->editing().redo();
  EXPECT_EQ(announced.signalled(), (std::map<std::string, int>{}));
  EXPECT_EQ(model->timeline(), timeline);
  EXPECT_FALSE(packageWritten());
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave ready");
}

TEST_F(TimelineEditTransactionTest, AnEditAfterUndoEmptiesRedo) {
  const auto model = pausedModel(timelineOf({2, 3, 4}));
  moveLastChunkFirst(*model);
  model->editing().undo();
  ASSERT_EQ(model->editing().redoStack().size(), 1u);
  ASSERT_TRUE(model->editing().canRedo());

  // This is the same move as the one just undone. A new edit drops the redo steps even when it
  // leads to the order that redo would have restored.
  moveLastChunkFirst(*model);
  const TimelineProject edited = model->timeline();
  EXPECT_TRUE(model->editing().redoStack().empty());
  EXPECT_FALSE(model->editing().canRedo());
  model->editing().redo();
  EXPECT_EQ(model->timeline(), edited);
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
}

TEST_F(TimelineEditTransactionTest, UndosAndAsManyRedosReturnToTheSameTimeline) {
  const auto model = pausedModel(timelineOf({2, 3, 4, 1}));
  const TimelineProject original = model->timeline();
  moveLastChunkFirst(*model);
  // groupSelectedSegments() takes its segments from the selection, so this has to come first.
  // Selecting is no edit: the three steps counted below are move, group, move.
  model->editing().setSegmentSelection({model->timeline().segments[0].id, model->timeline().segments[1].id},
                                       std::nullopt);
  model->editing().groupSelectedSegments();
  moveLastChunkFirst(*model);
  const TimelineProject edited = model->timeline();
  ASSERT_EQ(model->editing().undoStack().size(), 3u);

  for (int step = 0; step < 3; ++step) model->editing().undo();
  EXPECT_EQ(model->timeline(), original);
  EXPECT_EQ(segmentStarts(savedTimeline()), segmentStarts(original));
  // The original had no groups, so undo must also take the group out of the saved document.
  EXPECT_TRUE(savedTimeline().segmentGroups.empty());

  for (int step = 0; step < 3; ++step) model->editing().redo();
  EXPECT_EQ(model->timeline(), edited);
  EXPECT_TRUE(model->editing().redoStack().empty());
  EXPECT_EQ(model->editing().undoStack().size(), 3u);
  const TimelineProject saved = savedTimeline();
  EXPECT_EQ(segmentStarts(saved), segmentStarts(edited));
  EXPECT_EQ(saved.segmentGroups, edited.segmentGroups);
}

// Before the edit: 4 s with source 1 zoomed at 3 s. The edit makes the timeline 10 s long
// without actions; undo brings the 4 s back while the cursor stood at `cursor`.
TEST_F(TimelineEditTransactionTest, UndoWhilePausedPutsClockCursorAndCompositionOnTheRestoredTimeline) {
  // The restored timeline ends at 4 s and zooms at 3 s. A cursor at 8 is pulled back to 4, where
  // the zoom is in force; 3.5 stays and is zoomed too; 2 stays and lies before the zoom, hence the
  // default composition.
  const struct {
    const char* what;
    double cursor;
    double restoredCursor;
    CompositionState composition;
  } cases[] = {
      {"cursor beyond the restored end", 8, 4, zoomedSource1()},
      {"cursor inside, after the zoom", 3.5, 3.5, zoomedSource1()},
      {"cursor inside, before the zoom", 2, 2, CompositionState::defaultState()},
  };
  for (const auto& c : cases) {
    TimelineProject shorter = timelineOf({4});
    shorter.actions.push_back({Uuid::random(), 3, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)});
    TimelineProject longer = timelineOf({10});
    const auto model = pausedModel(shorter);
    ASSERT_EQ(replaceTimeline(*model, longer), TimelineEditOutcome::committed);
    model->playback().setPlaybackTime(c.cursor);
    // The 10 s timeline has no actions, so the composition is the default one at each cursor. A
    // zoom seen after the undo can then come only from the restored actions.
    model->applyTimelineComposition(c.cursor);
    ASSERT_EQ(model->compositionState(), CompositionState::defaultState()) << c.what;

    model->editing().undo();
    EXPECT_EQ(model->timeline(), shorter) << c.what;
    // While paused the elapsed time stands at the end of the timeline and not at the cursor: 4
    // even when the cursor is at 2.
    EXPECT_EQ(model->elapsedTime(), 4) << c.what;
    EXPECT_EQ(model->playback().playbackTime(), c.restoredCursor) << c.what;
    EXPECT_EQ(model->compositionState(), c.composition) << c.what;
    finishAutosaves();
    EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved") << c.what;
    EXPECT_EQ(savedTimeline().duration, 4) << c.what;

    model->editing().redo();
    EXPECT_EQ(model->timeline(), longer) << c.what;
    EXPECT_EQ(model->elapsedTime(), 10) << c.what;
    // Redo does not bring back the cursor from before the undo. In the first case it was 8, undo
    // moved it to 4, and it stays at 4 although the 10 s are back.
    EXPECT_EQ(model->playback().playbackTime(), c.restoredCursor) << c.what;
    EXPECT_EQ(model->compositionState(), CompositionState::defaultState()) << c.what;
  }
}

// Undo and redo work while playback runs, unlike a new edit, which the default guard refuses then.
TEST_F(TimelineEditTransactionTest, UndoDuringPlaybackLeavesItPlaying) {
  const auto model = pausedModel(timelineOf({2, 3}));
  moveLastChunkFirst(*model);
  model->setRecordingState(RecordingState::playback);
  model->playback().setIsPlaybackPlaying(true);
  model->playback().setPlaybackTime(2.5);

  model->editing().undo();
  EXPECT_TRUE(model->playback().isPlaybackPlaying());
  EXPECT_EQ(model->recordingState(), RecordingState::playback);
  // 2.5 s lies inside the 5 s of the timeline, so there is nothing to clamp and the running cursor
  // must not jump.
  EXPECT_EQ(model->playback().playbackTime(), 2.5);
  EXPECT_EQ(model->editing().redoStack().size(), 1u);
  model->editing().redo();
  EXPECT_TRUE(model->playback().isPlaybackPlaying());
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
}

TEST_F(TimelineEditTransactionTest, UndoAndRedoClearTheRangeGhostAndKeepInAndOut) {
  const auto model = pausedModel(timelineOf({2, 3}));
  moveLastChunkFirst(*model);
  // Undo goes first and fills the redo stack that the second pass needs. The ghost is set afresh
  // in each pass, since the first one has cleared it.
  for (const auto step : {&WorkspaceEditing::undo, &WorkspaceEditing::redo}) {
    model->editing().setEditRangeStart(1);
    model->editing().setEditRangeEnd(4);
    model->editing().setRangeEditDestinationOverlay(RangeEditDestinationOverlay{
        TimelineActionLane::layout(), CompositionState::defaultState(), CompositionState::defaultState()});
    (model->editing().*step)();
    EXPECT_FALSE(model->editing().rangeEditDestinationOverlay().has_value());
    EXPECT_EQ(model->editing().editRangeStart(), 1);
    EXPECT_EQ(model->editing().editRangeEnd(), 4);
  }
}

// Restoring a snapshot while a take is under way would remove or replace the segment being
// recorded, so undo and redo wait until the take is paused.
TEST_F(TimelineEditTransactionTest, UndoAndRedoDoNothingWhileATakeIsUnderWay) {
  const struct {
    const char* what;
    RecordingState state;
    bool isPreparingRecording;
  } cases[] = {
      {"recording", RecordingState::recording, false},
      {"countdown", RecordingState::countdown, false},
      {"paused, preparing the next take", RecordingState::paused, true},
  };
  for (const auto& c : cases) {
    const auto model = pausedModel(timelineOf({2, 3, 4}));
    moveLastChunkFirst(*model);
    moveLastChunkFirst(*model);
    // Two moves and one undo leave a step on either stack. With empty stacks the calls below would
    // do nothing anyway and the test would prove nothing.
    model->editing().undo();
    ASSERT_EQ(model->editing().undoStack().size(), 1u);
    ASSERT_EQ(model->editing().redoStack().size(), 1u);
    const TimelineProject timeline = model->timeline();
    model->setRecordingState(c.state);
    model->setIsPreparingRecording(c.isPreparingRecording);
    // Taken after the edits of the set-up, which save the document themselves. The same value at
    // the end shows that the refused calls did not write it again.
    const auto aged = ageTimelineDocument();

    // Both answers are false although each stack still holds a step: they depend on the state of
    // the take as well as on the stacks.
    EXPECT_FALSE(model->editing().canUndo()) << c.what;
    EXPECT_FALSE(model->editing().canRedo()) << c.what;
    model->editing().undo();
    model->editing().redo();
    EXPECT_EQ(model->timeline(), timeline) << c.what;
    EXPECT_EQ(model->editing().undoStack().size(), 1u) << c.what;
    EXPECT_EQ(model->editing().redoStack().size(), 1u) << c.what;
    EXPECT_EQ(timelineDocumentWritten(), aged) << c.what;
  }
}

TEST_F(TimelineEditTransactionTest, TheUsualGuardAdmitsEditsOnlyWhenEditableAndStopped) {
  const struct {
    const char* what;
    RecordingState state;
    bool playing;
    bool exporting;
    bool preparing;
    TimelineEditOutcome expected;
  } cases[] = {
      {"paused", RecordingState::paused, false, false, false, TimelineEditOutcome::committed},
      {"playback, stopped", RecordingState::playback, false, false, false, TimelineEditOutcome::committed},
      {"playback, playing", RecordingState::playback, true, false, false, TimelineEditOutcome::refused},
      {"idle", RecordingState::idle, false, false, false, TimelineEditOutcome::refused},
      {"recording", RecordingState::recording, false, false, false, TimelineEditOutcome::refused},
      {"countdown", RecordingState::countdown, false, false, false, TimelineEditOutcome::refused},
      {"recovery", RecordingState::recovery, false, false, false, TimelineEditOutcome::refused},
      {"paused, exporting", RecordingState::paused, false, true, false, TimelineEditOutcome::refused},
      {"paused, preparing a take", RecordingState::paused, false, false, true, TimelineEditOutcome::refused},
  };
  for (const auto& c : cases) {
    const auto model = pausedModel(timelineOf({2}));
    model->setRecordingState(c.state);
    model->playback().setIsPlaybackPlaying(c.playing);
    model->exports().setIsExporting(c.exporting);
    model->setIsPreparingRecording(c.preparing);
    const TimelineProject before = model->timeline();
    TimelineProject longer = timelineOf({5});
    bool computed = false;
    // No guard is given, so the default one is under test. The flag shows whether compute ran: a
    // refusal has to come before it.
    const TimelineEditOutcome outcome = model->editing().runTimelineEdit({.compute = [&](const TimelineProject&) {
      computed = true;
      return longer;
    }});
    EXPECT_EQ(outcome, c.expected) << c.what;
    if (c.expected == TimelineEditOutcome::refused) {
      EXPECT_FALSE(computed) << c.what;
      EXPECT_EQ(model->timeline(), before) << c.what;
      EXPECT_TRUE(model->editing().undoStack().empty()) << c.what;
      EXPECT_FALSE(packageWritten()) << c.what;
    } else {
      EXPECT_EQ(model->timeline(), longer) << c.what;
      EXPECT_EQ(model->editing().undoStack(), std::vector<TimelineProject>{before}) << c.what;
      EXPECT_EQ(savedTimeline().duration, 5) << c.what;
      // The cases share one package path. Left in place, this package would make packageWritten()
      // true in the refused cases that follow.
      std::filesystem::remove_all(paths().packageURL);
    }
  }
}

// The shape commands run during a take: no undo step, and the save carries the recovery flag.
TEST_F(TimelineEditTransactionTest, AnEditWithoutSnapshotDuringATakeSavesForRecovery) {
  const auto model = pausedModel(timelineOf({2}));
  model->setRecordingState(RecordingState::recording);
  TimelineProject edited = model->timeline();
  edited.highlights.push_back({Uuid::random(), 1});
  // This guard lets the edit through in `recording`, where the default one refuses. With the
  // snapshot skipped the commit adds no undo step, but the timeline is still replaced and saved.
  const TimelineEditOutcome outcome = model->editing().runTimelineEdit({
      .guard = [] { return true; },
      .undoSnapshot = UndoSnapshot::skipped,
      .compute = [&](const TimelineProject&) { return edited; },
  });
  EXPECT_EQ(outcome, TimelineEditOutcome::committed);
  EXPECT_TRUE(model->editing().undoStack().empty());
  EXPECT_EQ(model->timeline(), edited);
  EXPECT_EQ(savedTimeline().highlights.size(), 1u);
  EXPECT_TRUE(savedRecovery().needsRecovery);
}

TEST_F(TimelineEditTransactionTest, AWithdrawnEditLeavesNoTrace) {
  const auto model = pausedModel(timelineOf({2, 3}));
  moveLastChunkFirst(*model);
  moveLastChunkFirst(*model);
  // Leaves a step on both stacks, so that a pushed snapshot or an emptied redo stack would show.
  model->editing().undo();
  const std::vector<TimelineProject> undo = model->editing().undoStack();
  const std::vector<TimelineProject> redo = model->editing().redoStack();
  const auto aged = ageTimelineDocument();
  const PropertySignals announced(test::propertyHolders(*model));
  bool selected = false;

  // Compute hands back the timeline as it is, and `withdrawn` makes the edit end there, without
  // selection, snapshot, signal or save. A committed edit would have emptied redo.
  const TimelineEditOutcome outcome = model->editing().runTimelineEdit({
      .compute = [](const TimelineProject& current) { return current; },
      .unchanged = UnchangedTimeline::withdrawn,
      .select = [&] { selected = true; },
      .reconcile = Reconciliation::atCurrentTime,
  });
  EXPECT_EQ(outcome, TimelineEditOutcome::withdrawn);
  EXPECT_FALSE(selected);
  EXPECT_EQ(model->editing().undoStack(), undo);
  EXPECT_EQ(model->editing().redoStack(), redo);
  EXPECT_EQ(announced.signalled(), (std::map<std::string, int>{}));
  EXPECT_EQ(timelineDocumentWritten(), aged);
}

}  // namespace
}  // namespace vorna
