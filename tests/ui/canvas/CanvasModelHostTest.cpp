// The canvas's hosts over the real workspace model (test capture services, a package in a
// temporary folder, a manual clock): what each host reads in each recording state, what its
// callbacks do to the model, and a real canvas driven by the pointer.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <filesystem>

#include "CanvasTestSupport.hpp"
#include "support/MediaFixtures.hpp"
#include "ui/canvas/PreviewCanvasModelHost.hpp"
#include "workspace/WorkspaceTestSupport.hpp"

namespace vorna {
namespace {

using test::boundSource;

// Prepares a model in two steps: recordedTake() gives it a timeline, media and a recording state,
// distinctValues() then fills in what a host reads besides these.
class CanvasModelHostTest : public test::WorkspaceModelTest {
 protected:
  // Owned by pointer so that a test can start over with a new model for each row, or destroy it
  // while callbacks and a binding still refer to it.
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
  Uuid segmentID = Uuid::random();
  // Spans the whole take of 10 s, so it is shown wherever the cursor stands.
  ShapeClip shape = shapeFrom(0, 10, {0.3, 0.3, 0.4, 0.2});

  // Each call gives a new id, so two clips with equal times and rectangles are still told apart.
  static ShapeClip shapeFrom(double start, double end, NormalizedRect rect) {
    ShapeClip clip;
    clip.id = Uuid::random();
    clip.geometry = ShapeGeometry::frame(rect);
    clip.startTime = start;
    clip.endTime = end;
    return clip;
  }

  // A recorded take of 10 s with one shape over all of it, slot 1's media in the package and
  // a layout action at 2 s; the cursor and the clock at `cursor`, in `state`.
  void recordedTake(RecordingState state, double cursor, const std::vector<ShapeClip>& shapes) {
    // Changes a copy and hands it back as a whole, so the parts not touched here stay as the model
    // made them.
    TimelineProject timeline = model->timeline();
    timeline.duration = 10;
    // The segment and the asset further down carry the same id, which is what ties the media file
    // to this stretch of the timeline.
    timeline.segments = {RecordingSegment{segmentID, std::nullopt, 0, 10, 0}};
    CompositionState inverted;
    inverted.isInverted = true;
    // The inverted layout is in force from 2 s on, hence at the cursor of 5 s that most callers
    // use.
    timeline.actions = {TimelineAction{Uuid::random(), 2.0, TimelineActionType::layout(inverted)}};
    timeline.shapeClips = shapes;
    model->setTimeline(timeline);

    // A tiny video is enough. It lasts 0.2 s against the segment's 10 s, and the lookup at 5 s
    // still finds a clip for it.
    test::VideoSpec spec;
    spec.width = 32;
    spec.height = 32;
    spec.fps = 10;
    spec.seconds = 0.2;
    // The folder has to exist before the video is written, and the path has to match the asset's
    // relativePath.
    std::filesystem::create_directories(store->packageURL() / "Assets");
    test::writeTestVideo(store->packageURL() / "Assets" / "take.mp4", spec);
    RawRecordingAsset asset;
    asset.id = Uuid::random();
    asset.sourceID = SourceID::source1;
    asset.segmentID = segmentID;
    asset.relativePath = "Assets/take.mp4";
    asset.sourceAspectRatio = 16.0 / 9.0;
    model->setRawAssets({asset});

    model->setRecordingState(state);
    // While paused, the elapsed time stays at the end of the take and only the playback time
    // follows the cursor. In the other states both are the cursor.
    model->setElapsedTime(state == RecordingState::paused ? 10 : cursor);
    model->playback().setPlaybackTime(cursor);
  }

  // Values that differ from every default, so a field read from the wrong place shows.
  void distinctValues() {
    // The two slots are given unlike facts: source 1 has a live frame, source 2 is the one without
    // a live preview. A host that swaps them fails on either.
    model->setSource1(boundSource(SourceID::source1, SourceKind::displayCapture, "Display"));
    model->setSource2(boundSource(SourceID::source2, SourceKind::cameraCapture, "Camera"));
    model->previews().showFrame(SourceID::source1, test::markedPicture({192, 108}, Qt::red));
    model->previews().setLivePreviewUnavailableSourceIDs({SourceID::source2});
    model->setIsTransitionPreviewVisible(false);
    model->setRecordCountdownValue(2);
    ProjectMetadata metadata = model->projectMetadata();
    // The popup goes into the metadata's composition and the 50 % split into the live one, so the
    // two compositions can't be taken for each other.
    metadata.compositionState.popup = PopupState{};
    metadata.watermarkSettings.placement = WatermarkPlacement::topRight;
    model->setProjectMetadata(metadata);
    CompositionState live = model->compositionState();
    live.setPercent(SplitValue::fifty, SourceID::source1);
    model->setCompositionState(live);
    RangeEditDestinationOverlay overlay;
    overlay.lane = TimelineActionLane::popup();
    overlay.targetComposition = metadata.compositionState;
    model->editing().setRangeEditDestinationOverlay(overlay);
    // Refers to the fixture's own shape, so a test has to pass that shape to recordedTake() for
    // the selection to match a clip.
    model->editing().setSelectedShapeID(shape.id);
  }
};

// One recording state with what is expected of it. The state, the cursor and the playing flag are
// put into the model, the last two fields are results to compare with.
struct StateRow {
  const char* what;
  RecordingState state;
  double cursor;
  bool playing;
  bool usesTimeline;
  bool hasPlaybackClip;  // none in the last frames of the timeline
};

// The take lasts 10 s. Paused at 9.9 counts as standing at the end, so the live composition is
// shown as it is at 10. Playing at the same 9.9 keeps the timeline's layout, although no clip is
// left there either.
const StateRow kStates[] = {
    {"idle", RecordingState::idle, 0, false, false, false},
    {"paused mid-timeline", RecordingState::paused, 5, false, true, true},
    {"paused within the end tolerance", RecordingState::paused, 9.9, false, false, false},
    {"paused exactly at the end", RecordingState::paused, 10, false, false, false},
    {"playback standing mid-timeline", RecordingState::playback, 5, false, true, true},
    {"playback playing near the end", RecordingState::playback, 9.9, true, true, false},
};

TEST_F(CanvasModelHostTest, WorkspaceHostReadsEveryValueInEachState) {
  for (const StateRow& row : kStates) {
    SCOPED_TRACE(row.what);
    // A new model for each row keeps the values of the previous row out. The old one is destroyed
    // after the new one has been made, as the assignment evaluates its right side first.
    model = makeModel();
    recordedTake(row.state, row.cursor, {shape});
    model->playback().setIsPlaybackPlaying(row.playing);
    distinctValues();

    // Taken once, after everything is set. Most checks compare it with the model's own getters,
    // while the row's values pin down what depends on the state.
    const PreviewCanvasInputs in = workspaceCanvasInputs(*model);
    EXPECT_EQ(in.composition, model->compositionState());
    ASSERT_TRUE(in.timeline);
    EXPECT_EQ(*in.timeline, model->timeline());
    EXPECT_EQ(in.timelineFallbackComposition, model->projectMetadata().compositionState);
    EXPECT_EQ(in.previewTimestamp, model->currentTime());
    // The line above would also hold if the model's own time were wrong, so the expected number is
    // checked as well: 0 when idle, otherwise the cursor.
    EXPECT_EQ(in.previewTimestamp, row.state == RecordingState::idle ? 0 : row.cursor);
    EXPECT_EQ(in.usesTimelineResolvedLayout, row.usesTimeline);
    EXPECT_EQ(in.rangeEditDestinationOverlay, model->editing().rangeEditDestinationOverlay());
    EXPECT_EQ(in.source1, model->source1());
    EXPECT_EQ(in.source2, model->source2());
    EXPECT_EQ(in.source1PlaybackClip.has_value(), row.hasPlaybackClip);
    EXPECT_EQ(in.source1PlaybackClip, model->playback().sourcePlaybackClip(SourceID::source1));
    EXPECT_FALSE(in.source2PlaybackClip) << "slot 2 recorded nothing";
    EXPECT_EQ(in.source1PiecesAhead, model->playback().sourcePlaybackPiecesAhead(SourceID::source1));
    // Pieces are opened ahead in just two rows, paused at 9.9 and at 10. Playback near the end has
    // no clip either, but opens nothing ahead.
    EXPECT_EQ(in.source1PiecesAhead.empty(), row.state != RecordingState::paused || row.hasPlaybackClip)
        << "opened ahead only at the timeline's end, where no clip plays";
    ASSERT_TRUE(in.source1PreviewFrame);
    EXPECT_EQ(*in.source1PreviewFrame, model->previews().sourcePreviewFrames().at(SourceID::source1));
    EXPECT_FALSE(in.source2PreviewFrame);
    EXPECT_EQ(in.isPlaybackPlaying, row.playing);
    EXPECT_FALSE(in.isSource1Unavailable);
    EXPECT_TRUE(in.isSource2Unavailable);
    EXPECT_TRUE(in.showsSafeZones);
    // Follows the model's flag, which distinctValues() turned off. The menu bar's host below
    // ignores the same flag.
    EXPECT_FALSE(in.showsTransitionPreview);
    EXPECT_EQ(in.recordCountdownValue, 2);
    EXPECT_EQ(in.watermarkSettings, model->projectMetadata().watermarkSettings);
    EXPECT_EQ(in.customWatermarkURL, model->exports().customWatermarkURL());
    EXPECT_EQ(in.shapeClips, std::vector<ShapeClip>{shape});
    EXPECT_EQ(in.selectedShapeID, shape.id);
    EXPECT_EQ(in.canEditShapes, model->laneEditing().canEditShapes());
    // All four callbacks are present in every state, idle included. Whether shapes can be edited
    // is told by canEditShapes instead.
    EXPECT_TRUE(in.onFramePositionChange && in.onSelectShape && in.onUpdateShapeGeometry && in.onDeselectShape);
  }
}

// Runs through the same states with the same values, so the differences from the workspace's host
// come from the host alone.
TEST_F(CanvasModelHostTest, MenuBarHostShowsTheLiveCompositionOnly) {
  for (const StateRow& row : kStates) {
    SCOPED_TRACE(row.what);
    model = makeModel();
    recordedTake(row.state, row.cursor, {shape});
    model->playback().setIsPlaybackPlaying(row.playing);
    distinctValues();

    const PreviewCanvasInputs in = menuBarCanvasInputs(*model);
    EXPECT_EQ(in.composition, model->compositionState());
    // The model does have a timeline, a fallback, a time and an overlay at this point. The host
    // leaves them out, which keeps the canvas on the live composition even in the rows where the
    // workspace resolves its layout from the timeline.
    EXPECT_FALSE(in.timeline);
    EXPECT_FALSE(in.timelineFallbackComposition);
    EXPECT_FALSE(in.previewTimestamp);
    EXPECT_FALSE(in.usesTimelineResolvedLayout);
    EXPECT_FALSE(in.rangeEditDestinationOverlay);
    EXPECT_EQ(in.source1, model->source1());
    EXPECT_EQ(in.source2, model->source2());
    // Clips and live frames are still passed on, so the small canvas shows the same pictures as
    // the workspace.
    EXPECT_EQ(in.source1PlaybackClip, model->playback().sourcePlaybackClip(SourceID::source1));
    EXPECT_EQ(in.source1PreviewFrame, model->previews().sourcePreviewFrames().at(SourceID::source1));
    EXPECT_EQ(in.isPlaybackPlaying, row.playing);
    EXPECT_TRUE(in.isSource2Unavailable);
    EXPECT_FALSE(in.showsSafeZones);
    // On although the model's flag is off, and the safe zones above are off: this host sets both
    // itself.
    EXPECT_TRUE(in.showsTransitionPreview);
    EXPECT_EQ(in.recordCountdownValue, 2);
    EXPECT_EQ(in.watermarkSettings, model->projectMetadata().watermarkSettings);
    EXPECT_EQ(in.shapeClips, std::vector<ShapeClip>{shape});
    // A shape is selected in the model, but the canvas isn't told. Without a selection and without
    // callbacks nothing done on this canvas can reach the model.
    EXPECT_FALSE(in.selectedShapeID);
    EXPECT_FALSE(in.canEditShapes);
    EXPECT_FALSE(in.onFramePositionChange || in.onSelectShape || in.onUpdateShapeGeometry || in.onDeselectShape);
  }
}

TEST_F(CanvasModelHostTest, WorkspaceCallbacksCallTheModel) {
  // Runs from 8 s to 9 s, so at the cursor of 5 s it is not on screen.
  const ShapeClip later = shapeFrom(8, 9, {0.1, 0.1, 0.2, 0.2});
  recordedTake(RecordingState::paused, 5, {shape, later});
  model->setSource1(boundSource(SourceID::source1, SourceKind::displayCapture, "Display"));
  const PreviewCanvasInputs in = workspaceCanvasInputs(*model);

  // A shape that is not shown at the cursor: selecting it with a seek would move the cursor.
  in.onSelectShape(later);
  EXPECT_EQ(model->editing().selectedShapeID(), later.id);
  EXPECT_EQ(model->playback().playbackTime(), 5) << "a selection on the canvas never moves the cursor";

  const ShapeGeometry moved = ShapeGeometry::frame({0.5, 0.5, 0.2, 0.2});
  // No id is passed: the geometry goes to whichever shape is selected, so this has to follow the
  // selection of `later`.
  in.onUpdateShapeGeometry(moved);
  EXPECT_EQ(model->laneEditing().selectedShape()->geometry, moved);

  in.onDeselectShape();
  EXPECT_FALSE(model->editing().selectedShapeID());

  // Selected again because the line above has just cleared it, and the drag step needs a selection
  // to clear.
  model->editing().setSelectedShapeID(shape.id);
  const std::size_t actions = model->timeline().actions.size();
  // The last argument tells a step of the drag from its end. A step changes the live composition,
  // the end also adds an action to the timeline.
  in.onFramePositionChange(SourceID::source1, {0.5, -0.25}, false);
  EXPECT_FALSE(model->editing().selectedShapeID()) << "a framing drag clears the shape selection";
  EXPECT_EQ(model->compositionState().source1Framing.position, (SourceFramePosition{0.5, -0.25}));
  EXPECT_EQ(model->timeline().actions.size(), actions) << "a drag step records nothing";
  // The position is the one the step already set, so it is the end of the drag, not a change of
  // value, that records.
  in.onFramePositionChange(SourceID::source1, {0.5, -0.25}, true);
  EXPECT_EQ(model->timeline().actions.size(), actions + 1) << "the drag's end records once";

  // `in` and its callbacks outlive the model here, as they may in a canvas that closes later than
  // its project. They must notice that it is gone and must not keep it alive.
  model.reset();
  in.onSelectShape(shape);  // the model is gone: nothing happens
  in.onFramePositionChange(SourceID::source1, {}, true);
}

// A real canvas kept filled by the binding.
class BoundCanvasTest : public CanvasModelHostTest {
 protected:
  // A member of the derived class, so the canvas is destroyed before the model in the base class.
  test::ShownCanvas canvas{{360, 640}};
  // Null until bind() is called. Tests with a recorded take prepare the model first, and find the
  // canvas filled as soon as the binding exists.
  PreviewCanvasModelBinding* binding = nullptr;

  void bind() { binding = new PreviewCanvasModelBinding(*model, canvas.view, PreviewCanvasHost::workspace); }

  // The centre of `slot`'s block on the canvas, in canvas points.
  QPointF blockCentre(SourceID slot) {
    // Uses the layout on display and not the model's composition, so the point is where the user
    // would see the block.
    for (const LayoutRenderInstruction& i : canvas.view.displayedLayout().sources) {
      if (i.sourceID == slot) {
        const Rect frame = i.frame.standardized();
        return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
      }
    }
    // Marks the test as failed but lets it go on with the canvas's origin, since a helper that
    // returns a value can't use ASSERT.
    ADD_FAILURE() << "no block";
    return {};
  }
  // Press, move and release are separate so that a test can look at the model, or change it, in
  // the middle of a drag.
  void press(QPointF p) { QTest::mousePress(&canvas.view, Qt::LeftButton, {}, canvas.toWidget(p)); }
  void moveTo(QPointF p) { QTest::mouseMove(&canvas.view, canvas.toWidget(p)); }
  void release(QPointF p) { QTest::mouseRelease(&canvas.view, Qt::LeftButton, {}, canvas.toWidget(p)); }
};

TEST_F(BoundCanvasTest, ABurstOfChangesRefreshesTheCanvasOnceOnTheNextTurn) {
  bind();
  // Compared against later, so that whatever the binding counted while it was set up drops out.
  const int before = binding->updateCount();
  CompositionState c = model->compositionState();
  c.isInverted = true;
  // Three changes in different parts of the model, the composition, a view setting and a live
  // frame. They have to share a single refresh, and it has to carry all three.
  model->setCompositionState(c);
  model->setIsSafeZonesVisible(false);
  model->previews().showFrame(SourceID::source1, test::markedPicture({64, 36}, Qt::blue));
  EXPECT_FALSE(canvas.view.inputs().composition.isInverted) << "not before the event loop turns";
  QCoreApplication::processEvents();
  EXPECT_EQ(binding->updateCount(), before + 1);
  EXPECT_TRUE(canvas.view.inputs().composition.isInverted);
  EXPECT_FALSE(canvas.view.inputs().showsSafeZones);
  EXPECT_TRUE(canvas.view.inputs().source1PreviewFrame);

  // This change queues a refresh, and the model is destroyed before the event loop gets to it.
  model->editing().setSelectedShapeID(Uuid::random());
  model.reset();
  QCoreApplication::processEvents();  // the pending refresh finds the model gone
  EXPECT_EQ(binding->updateCount(), before + 1);
}

TEST_F(BoundCanvasTest, TheCanvasTellsTheSizeItDrawsEachLivePictureAtUntilItGoes) {
  bind();
  model->setSource1(boundSource(SourceID::source1, SourceKind::displayCapture, "Display"));
  model->previews().showFrame(SourceID::source1, test::markedPicture({1920, 1080}, Qt::red));
  QCoreApplication::processEvents();
  (void)canvas.view.grab();  // painted as the user sees it

  // The size is known once the canvas has painted the picture, which is why the test grabs the
  // view before asking.
  const std::optional<LivePictureSize> drawn = model->livePictureSizes().drawnSize(SourceID::source1);
  ASSERT_TRUE(drawn);
  EXPECT_GT(drawn->width, 100);
  EXPECT_LE(drawn->width, 360) << "no wider than the canvas";
  // The tolerance leaves room for whole-number sizes: 360 x 203 gives 1.773 where 16:9 is 1.778.
  EXPECT_NEAR(static_cast<double>(drawn->width) / drawn->height, 16.0 / 9.0, 0.02);
  EXPECT_EQ(model->livePictureSizes().drawnSize(SourceID::source2), std::nullopt) << "no live picture drawn";

  // The model lives on here, so a size left behind would still be believed. The binding has to
  // withdraw it when it goes.
  delete binding;
  EXPECT_EQ(model->livePictureSizes().drawnSize(SourceID::source1), std::nullopt);
}

TEST_F(BoundCanvasTest, PlaybackClipsAreFoundAgainOnlyWhenWhatTheyAreMadeOfChanges) {
  recordedTake(RecordingState::paused, 5, {});
  bind();
  ASSERT_TRUE(canvas.view.inputs().source1PlaybackClip);
  // The clip carries the cursor time it was found for, and the checks below use that to tell a
  // reused clip from one found again.
  EXPECT_EQ(canvas.view.inputs().source1PlaybackClip->timelineTime, 5);

  // A change of the composition reuses the clip (its time stays), a move of the cursor finds
  // it again. The model looks at the files when playback starts: with the file gone, the
  // first tick of playback finds nothing.
  std::filesystem::remove(store->packageURL() / "Assets" / "take.mp4");
  CompositionState c = model->compositionState();
  c.isInverted = true;
  model->setCompositionState(c);
  QCoreApplication::processEvents();
  ASSERT_TRUE(canvas.view.inputs().composition.isInverted);
  ASSERT_TRUE(canvas.view.inputs().source1PlaybackClip);
  // The event loop has turned and the new composition has arrived, yet the clip is the one for 5
  // s.
  EXPECT_EQ(canvas.view.inputs().source1PlaybackClip->timelineTime, 5);

  // A new cursor time does make the clip be found again. The missing file doesn't matter yet,
  // because the model hasn't looked for it since it was removed.
  model->playback().setPlaybackTime(6);
  QCoreApplication::processEvents();
  EXPECT_EQ(canvas.view.inputs().previewTimestamp, 6);
  ASSERT_TRUE(canvas.view.inputs().source1PlaybackClip);
  EXPECT_EQ(canvas.view.inputs().source1PlaybackClip->timelineTime, 6);

  // Starting playback makes the model look at the files again. The clock is advanced by hand and
  // the event loop turned, so that one tick runs and the canvas is refreshed with its result.
  model->playback().togglePlayback();
  clock.advance(std::chrono::milliseconds(33));
  QCoreApplication::processEvents();
  EXPECT_FALSE(canvas.view.inputs().source1PlaybackClip);
  // Stops playback, so that it isn't still running when the fixture is taken down.
  model->playback().togglePlayback();
}

TEST_F(BoundCanvasTest, FramingDragClearsTheShapeAtItsFirstStepAndRecordsOnceAtRelease) {
  recordedTake(RecordingState::paused, 5, {shape});
  TimelineProject timeline = model->timeline();
  // Removes the layout action at 2 s, so the list is empty and whatever appears in it was recorded
  // by the drag.
  timeline.actions.clear();
  model->setTimeline(timeline);
  // Without assets source 1 has no clip to play, and the drag works on the live frame set below.
  model->setRawAssets({});
  model->setSource1(boundSource(SourceID::source1, SourceKind::displayCapture, "Display"));
  CompositionState c = model->compositionState();
  c.setPercent(SplitValue::fifty, SourceID::source1);
  // With fill, the 16:9 picture is wider than its half of the canvas, which gives the drag
  // something to move.
  c.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  model->setCompositionState(c);
  model->previews().showFrame(SourceID::source1, test::markedPicture({1920, 1080}, Qt::red));
  bind();

  const QPointF start = blockCentre(SourceID::source1);
  press(start);
  // The shape is selected from elsewhere (the timeline) while the press is held.
  model->editing().setSelectedShapeID(shape.id);
  // Lets the new selection reach the canvas while the button is down. The drag must survive such a
  // refresh.
  QCoreApplication::processEvents();

  moveTo(start + QPointF(-20, 0));
  EXPECT_FALSE(model->editing().selectedShapeID()) << "cleared at the drag's first step";
  // The top half is 360 x 320 and the 16:9 picture fills it: 104.4 points overflow each side.
  const double overflow = (320 * 16.0 / 9.0 - 360) / 2;
  const double firstX = model->compositionState().source1Framing.position.x;
  // A position of 1 stands for the full overflow to one side, so 20 points of 104.4 give about
  // -0.19.
  EXPECT_NEAR(firstX, -20 / overflow, 1e-6) << "the picture follows the pointer";
  EXPECT_TRUE(model->timeline().actions.empty());
  QCoreApplication::processEvents();

  moveTo(start + QPointF(-40, 0));
  QCoreApplication::processEvents();
  // Measured from the press, not added to the position the last refresh brought in: 40 points in
  // all give about -0.38.
  EXPECT_NEAR(model->compositionState().source1Framing.position.x, -40 / overflow, 1e-6);
  EXPECT_TRUE(model->timeline().actions.empty()) << "the drag's steps record nothing";

  release(start + QPointF(-40, 0));
  ASSERT_EQ(model->timeline().actions.size(), 1U);
  // The new action is on source 1's framing lane and carries the cursor's time, 5 s.
  EXPECT_EQ(TimelineActionLane::of(model->timeline().actions[0].type), TimelineActionLane::framing(SourceID::source1));
  EXPECT_EQ(model->timeline().actions[0].timestamp, 5);
}

TEST_F(BoundCanvasTest, ClickingAShapeSelectsItAndLeavesTheCursor) {
  recordedTake(RecordingState::paused, 5, {shape});
  bind();
  const QPointF centre(360 * 0.5, 640 * 0.4);  // the shape spans 0.3...0.7 across, 0.3...0.5 down
  QTest::mouseClick(&canvas.view, Qt::LeftButton, {}, canvas.toWidget(centre));
  // The callback reaches the model during the click itself. The canvas learns of the selection
  // further down, once the event loop has turned.
  EXPECT_EQ(model->editing().selectedShapeID(), shape.id);
  EXPECT_EQ(model->playback().playbackTime(), 5);
  EXPECT_EQ(model->currentTime(), 5);
  QCoreApplication::processEvents();
  EXPECT_EQ(canvas.view.inputs().selectedShapeID, shape.id);
  test::saveGrabForReview(canvas.grabCanvas(), QStringLiteral("canvas-on-model-shape-selected"));

  // A click beside it, with the shape selected, clears the selection.
  QTest::mouseClick(&canvas.view, Qt::LeftButton, {}, canvas.toWidget({20, 600}));
  EXPECT_FALSE(model->editing().selectedShapeID());
  EXPECT_EQ(model->playback().playbackTime(), 5);
}

}  // namespace
}  // namespace vorna
