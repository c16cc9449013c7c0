// Shapes added, restyled, reshaped, selected, split, timed and deleted through the workspace,
// in every recording state, with the package read back; and the Delete key's precedence.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "EditingTestSupport.hpp"
#include "timeline/ActionBlocks.hpp"

namespace vorna {
namespace {

using test::EditingModelTest;
using test::timelineOf;

// Exercises the commands that add and change shapes. A test puts a shape on a timeline, issues a
// command on the selected shape or on an id, and compares the live timeline, the selection, the
// undo stack and the saved package. On a paused workspace an accepted edit leaves an undo step and
// is saved; during a take it is saved without a step. The last tests cover which selected item
// Delete removes first and what happens to ids that match no shape.
class ShapeCommandsTest : public EditingModelTest {
 protected:
  // Builds a shape with a fresh id and a small frame, not yet on a timeline. For a linked shape
  // the given end does not matter, because it ends at the timeline's duration; the split test
  // passes 0 for it.
  static ShapeClip shapeFrom(double start, double end, ShapeEndBehavior behavior = ShapeEndBehavior::fixed) {
    ShapeClip shape;
    shape.id = Uuid::random();
    shape.geometry = ShapeGeometry::frame({0.1, 0.1, 0.2, 0.2});
    shape.startTime = start;
    shape.endTime = end;
    shape.endBehavior = behavior;
    return shape;
  }

  // A paused workspace on segments of the given lengths with `shape` on it, selected.
  std::unique_ptr<RecordingWorkspaceModel> pausedWithShape(const ShapeClip& shape, double cursor,
                                                           std::vector<double> lengths = {10}) {
    TimelineProject timeline = timelineOf(lengths);
    // The shape is in the timeline before the model opens, so it leaves no undo step and the tests
    // can count steps from zero.
    timeline.shapeClips.push_back(shape);
    auto model = pausedModel(timeline, cursor);
    // Set directly and not through selectShape, which toggles the selection and may move the
    // cursor.
    model->editing().setSelectedShapeID(shape.id);
    return model;
  }

  // A take running at 4 s in a segment opened at 0.
  std::unique_ptr<RecordingWorkspaceModel> recordingModel() {
    TimelineProject timeline = timelineOf({4});
    // A segment without an end is the one being recorded; timelineOf had closed it at 4.
    timeline.segments.front().endTime.reset();
    auto model = makeModel();
    model->setTimeline(timeline);
    model->setRecordingState(RecordingState::recording);
    // A shape added during the take starts at this time.
    model->setElapsedTime(4);
    return model;
  }
};

TEST_F(ShapeCommandsTest, TheShapeGuardOverEveryState) {
  // A duration of 0 is accepted when idle but refused in playback, so the guard depends on state
  // and length together. The last three rows each add one flag that blocks shape edits in a state
  // that otherwise allows them.
  const struct {
    const char* what;
    RecordingState state;
    double duration;
    bool preparing;
    bool exporting;
    bool playing;
    bool allowed;
  } cases[] = {
      {"idle", RecordingState::idle, 0, false, false, false, true},
      {"recording", RecordingState::recording, 5, false, false, false, true},
      {"paused", RecordingState::paused, 5, false, false, false, true},
      {"playback, stopped", RecordingState::playback, 5, false, false, false, true},
      {"playback on an empty timeline", RecordingState::playback, 0, false, false, false, false},
      {"countdown", RecordingState::countdown, 5, false, false, false, false},
      {"preparing a take", RecordingState::paused, 5, true, false, false, false},
      {"exporting", RecordingState::paused, 5, false, true, false, false},
      {"playing", RecordingState::playback, 5, false, false, true, false},
  };
  for (const auto& c : cases) {
    auto model = makeModel();
    // A duration of 0 gives one segment without length, not a timeline without segments.
    model->setTimeline(timelineOf({c.duration}));
    model->setRecordingState(c.state);
    model->setIsPreparingRecording(c.preparing);
    model->exports().setIsExporting(c.exporting);
    model->playback().setIsPlaybackPlaying(c.playing);
    EXPECT_EQ(model->laneEditing().canEditShapes(), c.allowed) << c.what;
    // Called even where the guard says no, so that the command's own refusal is tested too: no
    // shape is added and no package is written.
    model->laneEditing().addShape();
    EXPECT_EQ(model->timeline().shapeClips.size(), c.allowed ? 1u : 0u) << c.what;
    EXPECT_EQ(packageWritten(), c.allowed) << c.what;
    // The next case opens a package as new as this one's: a recording case's save asks for a
    // recovery, which the next open would wait to be answered before it saves.
    for (const auto& document : {paths().projectJSON, paths().timelineJSON, paths().assetsJSON, paths().workspaceJSON,
                                 paths().workspaceBackupJSON, paths().recoveryJSON})
      std::filesystem::remove(document);
  }
}

TEST_F(ShapeCommandsTest, AddingPlacesADefaultShapeAtTheCursorLinkedToTheEnd) {
  const auto model = pausedModel(timelineOf({10}), 4);
  // A chunk and an action block are selected first to show that adding a shape clears both and
  // leaves the new shape selected.
  model->editing().setSelectedSegmentIDs({model->timeline().segments[0].id});
  model->editing().setSelectedActionBlockID("block");
  model->laneEditing().addShape();
  ASSERT_EQ(model->timeline().shapeClips.size(), 1u);
  const ShapeClip shape = model->timeline().shapeClips[0];
  EXPECT_EQ(shape.kind, ShapeKind::rectangle);
  EXPECT_EQ(shape.style, ShapeStyle::solid);
  EXPECT_EQ(shape.color, ShapeColor::white);
  // The default frame is centred on the canvas: 0.3 + 0.4 / 2 = 0.5 across and 0.4 + 0.2 / 2 = 0.5
  // down.
  EXPECT_EQ(shape.geometry, ShapeGeometry::frame({0.3, 0.4, 0.4, 0.2}));
  EXPECT_EQ(shape.startTime, 4);
  EXPECT_EQ(shape.endTime, 10);
  EXPECT_EQ(shape.endBehavior, ShapeEndBehavior::linkedToTimelineEnd);
  EXPECT_EQ(shape.creationOrder, 0);
  EXPECT_EQ(model->editing().selectedShapeID(), shape.id);
  EXPECT_FALSE(model->editing().selectedActionBlockID());
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
  EXPECT_EQ(savedTimeline().shapeClips, std::vector<ShapeClip>{shape});
}

TEST_F(ShapeCommandsTest, AnIdleEmptyTimelineGetsAShapeFromZeroToZeroThatGrowsWithTheTake) {
  const auto model = makeModel();
  model->laneEditing().addShape();
  ASSERT_EQ(model->timeline().shapeClips.size(), 1u);
  EXPECT_EQ(model->timeline().shapeClips[0].startTime, 0);
  // A new shape may have no length at all; the minimum of 0.05 s that trims keep is not applied
  // when adding.
  EXPECT_EQ(model->timeline().shapeClips[0].endTime, 0);
  EXPECT_EQ(model->timeline().shapeClips[0].endBehavior, ShapeEndBehavior::linkedToTimelineEnd);
}

TEST_F(ShapeCommandsTest, CreationOrdersFollowTheLargestRemaining) {
  const auto model = pausedModel(timelineOf({10}), 1);
  std::vector<Uuid> ids;
  for (int i = 0; i < 3; ++i) {
    model->laneEditing().addShape();
    ids.push_back(*model->editing().selectedShapeID());
  }
  model->editing().setSelectedShapeID(ids[1]);
  model->laneEditing().deleteSelectedShape();
  model->laneEditing().addShape();
  // The orders were 0, 1 and 2. With the middle one deleted the largest is still 2, so the next is
  // 3, neither the number of shapes left nor the freed 1.
  EXPECT_EQ(model->timeline().shapeClips.back().creationOrder, 3);
  // The braces copy both ids before the loop begins, so the first deletion cannot change which
  // shape the second id names.
  for (const Uuid& id : {ids[2], model->timeline().shapeClips.back().id}) {
    model->editing().setSelectedShapeID(id);
    model->laneEditing().deleteSelectedShape();
  }
  model->laneEditing().addShape();
  // Orders 2 and 3 are gone and 0 is the largest left, so 1 is given out again.
  EXPECT_EQ(model->timeline().shapeClips.back().creationOrder, 1);
}

TEST_F(ShapeCommandsTest, AnArrowRefusesABorderButLeavesAnUndoStepAPixelatedShapeRefusesAColour) {
  const ShapeClip shape = shapeFrom(1, 5);
  const auto model = pausedWithShape(shape, 2);
  model->laneEditing().setSelectedShapeKind(ShapeKind::arrow);
  ASSERT_EQ(model->timeline().shapeClips[0].kind, ShapeKind::arrow);
  // Turning into an arrow also changes the geometry from a frame to a pair of ends.
  ASSERT_TRUE(model->timeline().shapeClips[0].geometry.arrowEnds());
  const TimelineProject arrow = model->timeline();
  model->laneEditing().setSelectedShapeStyle(ShapeStyle::bordered);
  EXPECT_EQ(model->timeline(), arrow);
  // One step comes from the change to an arrow and one from the refused border, although the
  // second left the timeline as it was.
  EXPECT_EQ(model->editing().undoStack().size(), 2u);

  model->laneEditing().setSelectedShapeKind(ShapeKind::arrow);
  EXPECT_EQ(model->editing().undoStack().size(), 2u) << "the kind it already has: nothing";

  model->laneEditing().setSelectedShapeKind(ShapeKind::ellipse);
  model->laneEditing().setSelectedShapeStyle(ShapeStyle::pixelated);
  const TimelineProject pixelated = model->timeline();
  // The depth, the timeline and the document's write time are noted before the refused colour.
  // Unlike the refused border, it must leave no step and must not write the document again.
  const std::size_t depth = model->editing().undoStack().size();
  const auto aged = ageTimelineDocument();
  model->laneEditing().setSelectedShapeColor(ShapeColor::red);
  EXPECT_EQ(model->timeline(), pixelated);
  EXPECT_EQ(model->editing().undoStack().size(), depth);
  EXPECT_EQ(timelineDocumentWritten(), aged);

  // The border is accepted now that the shape is an ellipse, and once the style is no longer
  // pixelated the colour is accepted too.
  model->laneEditing().setSelectedShapeStyle(ShapeStyle::bordered);
  model->laneEditing().setSelectedShapeColor(ShapeColor::red);
  EXPECT_EQ(savedTimeline().shapeClips[0].color, ShapeColor::red);
  EXPECT_EQ(savedTimeline().shapeClips[0].style, ShapeStyle::bordered);
}

TEST_F(ShapeCommandsTest, GeometryIsKeptOnTheCanvasAndANaNCoordinateIgnored) {
  const auto model = pausedWithShape(shapeFrom(1, 5), 2);
  // The values are x, y, width and height. The top at -0.5 moves to 0 and keeps its height of 0.3,
  // but the right edge would lie at 0.75 + 0.5 = 1.25, so the width is cut to 0.25.
  model->laneEditing().updateSelectedShapeGeometry(ShapeGeometry::frame({0.75, -0.5, 0.5, 0.3}));
  EXPECT_EQ(model->timeline().shapeClips[0].geometry, ShapeGeometry::frame({0.75, 0, 0.25, 0.3}));
  const TimelineProject before = model->timeline();
  model->laneEditing().updateSelectedShapeGeometry(
      ShapeGeometry::frame({std::numeric_limits<double>::quiet_NaN(), 0, 0.1, 0.1}));
  // NaN does not equal itself, so a stored NaN could not hide behind this comparison.
  EXPECT_EQ(model->timeline(), before);
  // The step belongs to the first update; the ignored one adds none.
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
  EXPECT_EQ(savedTimeline().shapeClips, before.shapeClips) << "the package still reads back";
}

TEST_F(ShapeCommandsTest, SelectingTogglesAndOnlyTheShapeLaneSeeksIntoTheShape) {
  const ShapeClip shape = shapeFrom(6, 8);
  const auto model = pausedWithShape(shape, 2);
  // The helper has already selected the shape, and without this the first click would deselect it.
  model->editing().setSelectedShapeID(std::nullopt);
  // The last argument tells whether the click may move the cursor: false for a click on the
  // canvas, true for one in the shape lane.
  model->laneEditing().selectShape(shape, false);
  EXPECT_EQ(model->editing().selectedShapeID(), shape.id);
  EXPECT_EQ(model->playback().playbackTime(), 2) << "the canvas does not seek";
  model->laneEditing().selectShape(shape, true);
  EXPECT_FALSE(model->editing().selectedShapeID()) << "a second click deselects";
  // This click was allowed to seek, but deselecting leaves the cursor alone.
  EXPECT_EQ(model->playback().playbackTime(), 2);
  model->laneEditing().selectShape(shape, true);
  // At 2 s the shape (6-8) was not visible, so selecting it moves the cursor to its start.
  EXPECT_EQ(model->playback().playbackTime(), 6);
  model->editing().setSelectedShapeID(std::nullopt);
  model->playback().setPlaybackTime(7);
  model->laneEditing().selectShape(shape, true);
  EXPECT_EQ(model->playback().playbackTime(), 7) << "visible at the cursor: no seek";
  EXPECT_FALSE(packageWritten());
}

TEST_F(ShapeCommandsTest, SplittingNeedsTheMinimumOnBothSidesAndKeepsTheFirstPartSelected) {
  const ShapeClip shape = shapeFrom(2, 0, ShapeEndBehavior::linkedToTimelineEnd);
  // A cut at 2.04 would leave a first part of 0.04 s, less than the 0.05 s minimum.
  const auto model = pausedWithShape(shape, 2.04);
  EXPECT_FALSE(model->laneEditing().canSplitSelectedShape());
  model->laneEditing().splitSelectedShape();
  EXPECT_EQ(model->timeline().shapeClips.size(), 1u);
  EXPECT_TRUE(model->editing().undoStack().empty());

  // The shape's stored end is 0, so there is room here only if the end is taken from the duration:
  // 10 - 9.9 = 0.1 s.
  model->playback().setPlaybackTime(9.9);
  EXPECT_TRUE(model->laneEditing().canSplitSelectedShape()) << "a linked shape ends at the duration";
  model->playback().setPlaybackTime(5);
  model->laneEditing().splitSelectedShape();
  ASSERT_EQ(model->timeline().shapeClips.size(), 2u);
  // The first part keeps the id, which is why the selection still names it. It now ends at the
  // cut, and the link to the timeline's end passes to the second part.
  EXPECT_EQ(model->timeline().shapeClips[0].id, shape.id);
  EXPECT_EQ(model->timeline().shapeClips[0].endTime, 5);
  EXPECT_EQ(model->timeline().shapeClips[1].endBehavior, ShapeEndBehavior::linkedToTimelineEnd);
  EXPECT_EQ(model->editing().selectedShapeID(), shape.id);
  EXPECT_EQ(model->playback().playbackTime(), 5);
  EXPECT_EQ(savedTimeline().shapeClips.size(), 2u);
}

TEST_F(ShapeCommandsTest, EndTrimsLinkAtTheEndAndKeepTheMinimumLength) {
  const ShapeClip shape = shapeFrom(2, 5);
  const struct {
    const char* what;
    // The time the trim asks for; `end` is the one expected. In the first row 9.99995 lies 0.00005
    // s from the duration of 10, so the shape is linked, but its end is kept as given and not
    // rounded to 10.
    double to;
    double end;
    ShapeEndBehavior behavior;
  } cases[] = {
      {"within 0.0001 s of the end links it", 9.99995, 9.99995, ShapeEndBehavior::linkedToTimelineEnd},
      {"beyond the end is held there", 14, 10, ShapeEndBehavior::linkedToTimelineEnd},
      {"before start + 0.05 gives start + 0.05", 1, 2.05, ShapeEndBehavior::fixed},
      {"inside stays fixed", 7, 7, ShapeEndBehavior::fixed},
  };
  for (const auto& c : cases) {
    const auto model = pausedWithShape(shape, 3);
    // Deselected first to show that the trim selects the shape it is given.
    model->editing().setSelectedShapeID(std::nullopt);
    model->laneEditing().trimShapeEnd(shape.id, c.to);
    EXPECT_DOUBLE_EQ(model->timeline().shapeClips[0].endTime, c.end) << c.what;
    EXPECT_EQ(model->timeline().shapeClips[0].endBehavior, c.behavior) << c.what;
    EXPECT_EQ(model->editing().selectedShapeID(), shape.id) << c.what;
    EXPECT_EQ(model->playback().playbackTime(), 3) << c.what;
    EXPECT_EQ(savedTimeline().shapeClips[0], model->timeline().shapeClips[0]) << c.what;
  }
}

TEST_F(ShapeCommandsTest, MovesAndStartTrimsIgnoreTimesThatAreNotFinite) {
  const ShapeClip shape = shapeFrom(2, 5);
  const auto model = pausedWithShape(shape, 3);
  // An infinite start is not held at the latest possible place, as the finite 8 below is. Like NaN
  // it is dropped, without an undo step.
  model->laneEditing().moveShape(shape.id, std::numeric_limits<double>::infinity());
  model->laneEditing().trimShapeStart(shape.id, std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(model->editing().undoStack().empty());
  // The shape is 3 s long on a timeline of 10 s, so its latest start is 7. Its end then meets the
  // timeline's end, and that links it.
  model->laneEditing().moveShape(shape.id, 8);
  EXPECT_EQ(model->timeline().shapeClips[0].startTime, 7) << "held so that it ends at the end";
  EXPECT_EQ(model->timeline().shapeClips[0].endBehavior, ShapeEndBehavior::linkedToTimelineEnd);
  // A start at 9.99 would leave 0.01 s, so it is held at 10 - 0.05 = 9.95.
  model->laneEditing().trimShapeStart(shape.id, 9.99);
  EXPECT_DOUBLE_EQ(model->timeline().shapeClips[0].startTime, 9.95);
  EXPECT_EQ(model->playback().playbackTime(), 3);
  EXPECT_EQ(model->editing().undoStack().size(), 2u);
}

// During a take shapes are added, changed and deleted without undo steps: a snapshot from the
// middle of the take would cut it back when undone after the pause.
TEST_F(ShapeCommandsTest, DuringATakeShapeEditsLeaveNoUndoStepAndTheSplitWaits) {
  const auto model = recordingModel();
  model->laneEditing().addShape();
  ASSERT_EQ(model->timeline().shapeClips.size(), 1u);
  EXPECT_EQ(model->timeline().shapeClips[0].startTime, 4);
  model->laneEditing().setSelectedShapeColor(ShapeColor::cyan);
  model->laneEditing().updateSelectedShapeGeometry(ShapeGeometry::frame({0, 0, 0.5, 0.5}));
  // At 6 s the shape from 4 has 2 s behind the cursor, so the split is refused because of the
  // running take and not for lack of room before the cut.
  model->setElapsedTime(6);
  model->laneEditing().splitSelectedShape();
  EXPECT_EQ(model->timeline().shapeClips.size(), 1u);
  EXPECT_EQ(savedTimeline().shapeClips[0].color, ShapeColor::cyan);
  // A save during a take also marks the package as needing recovery.
  EXPECT_TRUE(savedRecovery().needsRecovery);

  model->laneEditing().deleteSelectedShape();
  EXPECT_TRUE(model->timeline().shapeClips.empty());
  EXPECT_TRUE(model->editing().undoStack().empty());
  EXPECT_TRUE(savedTimeline().shapeClips.empty());
  EXPECT_FALSE(model->timeline().segments.front().endTime) << "the take's segment stays open";
}

TEST_F(ShapeCommandsTest, DeleteTakesTheShapeThenABlockWithAnActionThenTheChunks) {
  // The chunks are 0-4 and 4-10; the zoom at 2 and the shape at 1-3 both lie over the first, while
  // the second is the chunk to be deleted.
  TimelineProject timeline = timelineOf({4, 6});
  timeline.actions = {{Uuid::random(), 2, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)}};
  const ShapeClip shape = shapeFrom(1, 3);
  timeline.shapeClips = {shape};
  const auto model = pausedModel(timeline, 5);
  const std::vector<TimelineActionBlock> blocks = actionBlocks(timeline, model->projectMetadata().compositionState);
  // Finds a block by start and lane. The result is dereferenced unchecked, so the list must hold
  // such a block.
  const auto blockAt = [&](double start, TimelineActionLane lane) {
    return *std::find_if(blocks.begin(), blocks.end(), [&](const TimelineActionBlock& block) {
      return block.startTime == start && block.lane == lane;
    });
  };
  const TimelineActionBlock zoomBlock = blockAt(2, TimelineActionLane::zoom(SourceID::source1));
  const TimelineActionBlock synthetic = blockAt(4, TimelineActionLane::popup());
  // Makes sure that the last step below really meets a block without an action behind it.
  ASSERT_TRUE(synthetic.isSyntheticBaseline);

  // A chunk, a block and a shape are selected together, so each Delete has to choose by
  // precedence.
  model->editing().selectSegment(timeline.segments[1].id, false);
  model->editing().setSelectedActionBlockID(zoomBlock.id);
  model->editing().setSelectedShapeID(shape.id);
  model->laneEditing().deleteSelection();
  EXPECT_TRUE(model->timeline().shapeClips.empty());
  EXPECT_EQ(model->timeline().actions.size(), 1u) << "only the shape";

  model->laneEditing().deleteSelection();
  EXPECT_TRUE(model->timeline().actions.empty()) << "then the block";
  EXPECT_EQ(model->timeline().duration, 10);

  model->editing().setSegmentSelection({timeline.segments[1].id}, timeline.segments[1].id);
  model->editing().setSelectedActionBlockID(synthetic.id);
  model->laneEditing().deleteSelection();
  // Removing the second chunk takes 6 s off the 10.
  EXPECT_EQ(model->timeline().duration, 4) << "a synthetic block falls through to the chunks";
  EXPECT_EQ(model->editing().undoStack().size(), 3u);
  EXPECT_EQ(savedTimeline().duration, 4);
}

// A selection or id that names no shape any more: each of these still leaves its undo step
// and saves the unchanged timeline; none fails.
TEST_F(ShapeCommandsTest, StaleShapeIDsLeaveAnUndoStepAndSaveTheUnchangedTimeline) {
  const struct {
    const char* what;
    // Receives the model and the stale id. The first three commands work on the selection and
    // ignore the id; the end trim takes it as its argument.
    std::function<void(RecordingWorkspaceModel&, const Uuid&)> command;
  } cases[] = {
      {"style",
       [](RecordingWorkspaceModel& m, const Uuid&) { m.laneEditing().setSelectedShapeStyle(ShapeStyle::bordered); }},
      {"colour",
       [](RecordingWorkspaceModel& m, const Uuid&) { m.laneEditing().setSelectedShapeColor(ShapeColor::red); }},
      {"geometry",
       [](RecordingWorkspaceModel& m, const Uuid&) {
         m.laneEditing().updateSelectedShapeGeometry(ShapeGeometry::frame({0, 0, 0.5, 0.5}));
       }},
      {"end trim", [](RecordingWorkspaceModel& m, const Uuid& id) { m.laneEditing().trimShapeEnd(id, 4); }},
  };
  for (const auto& c : cases) {
    const auto model = pausedWithShape(shapeFrom(1, 5), 2);
    const Uuid stale = Uuid::random();
    // The same random id is both selected and passed on, so neither way reaches the real shape,
    // which must stay unchanged on the timeline.
    model->editing().setSelectedShapeID(stale);
    const TimelineProject before = model->timeline();
    c.command(*model, stale);
    EXPECT_EQ(model->timeline(), before) << c.what;
    EXPECT_EQ(model->editing().undoStack().size(), 1u) << c.what;
    EXPECT_TRUE(packageWritten()) << c.what;
    // Removed so that the next row's check for a written package cannot be met by this row's
    // document.
    std::filesystem::remove(paths().timelineJSON);
  }
}

}  // namespace
}  // namespace vorna
