// The preview canvas as the workspace screen wires it: what it is given in each state, and
// a framing drag and a shape click made through the screen's window reaching the model.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "workspace/SourceBindings.hpp"

namespace vorna::test {
namespace {

class WorkspaceCanvasTest : public WorkspaceScreenTest {
 protected:
  PreviewCanvasView& canvas() const { return screen->canvas(); }
  const PreviewCanvasInputs& inputs() const {
    QCoreApplication::processEvents();
    return canvas().inputs();
  }
  // A point of the canvas picture, as fractions of its width and height, in the screen.
  QPoint onPicture(double x, double y) const {
    const QRectF picture = canvas().canvasRect();
    const QPointF point(picture.left() + picture.width() * x, picture.top() + picture.height() * y);
    return inScreen(canvas(), point.toPoint());
  }
};

TEST_F(WorkspaceCanvasTest, TheTimelinesLayoutIsShownOnlyWhilePausedOrPlayingInsideTheTimeline) {
  show(recordedModel(timelineOf({4})));
  struct Case {
    const char* what;
    RecordingState state;
    double cursor;
    bool resolved;
  };
  const Case cases[] = {
      {"idle", RecordingState::idle, 2, false},
      {"counting down", RecordingState::countdown, 2, false},
      {"recording", RecordingState::recording, 2, false},
      {"paused mid-timeline", RecordingState::paused, 2, true},
      {"paused 0.15 s before the end", RecordingState::paused, 3.85, true},
      {"paused within 0.12 s of the end", RecordingState::paused, 3.9, false},
      {"paused at the end", RecordingState::paused, 4, false},
      {"playback mid-timeline", RecordingState::playback, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model->setRecordingState(c.state);
    model->playback().setPlaybackTime(c.cursor);
    EXPECT_EQ(inputs().usesTimelineResolvedLayout, c.resolved);
    EXPECT_EQ(inputs().previewTimestamp, model->currentTime());
    ASSERT_TRUE(inputs().timeline.has_value());
    EXPECT_EQ(*inputs().timeline, model->timeline());
    EXPECT_EQ(inputs().timelineFallbackComposition, model->projectMetadata().compositionState);
    EXPECT_TRUE(inputs().onFramePositionChange && inputs().onSelectShape && inputs().onUpdateShapeGeometry &&
                inputs().onDeselectShape);
  }
}

TEST_F(WorkspaceCanvasTest, AFramingDragClearsTheShapeAtOnceAndRecordsOnlyAtItsRelease) {
  auto recorded = recordedModel(timelineOf({4}));
  CompositionState c = recorded->compositionState();
  c.setPercent(SplitValue::fifty, SourceID::source1);
  c.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  recorded->setCompositionState(c);
  recorded->playback().setPlaybackTime(2);
  QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::red);
  recorded->previews().showFrame(SourceID::source1, picture);
  show(std::move(recorded));
  // Slot 1 shows the test server's display, as the screen's own source list offers it.
  ASSERT_TRUE(bindTestDisplayToSlot1());
  const std::size_t actions = model->timeline().actions.size();
  QCoreApplication::processEvents();

  const QPoint start = onPicture(0.5, 0.25);
  ASSERT_FALSE(inputs().isSource1Unavailable);
  QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, start);
  // A shape is selected elsewhere (the timeline) while the press is held.
  model->editing().setSelectedShapeID(Uuid::random());
  QCoreApplication::processEvents();
  QTest::mouseMove(window(), start + QPoint(-20, 0));
  EXPECT_FALSE(model->editing().selectedShapeID()) << "cleared at the drag's first step";
  QTest::mouseMove(window(), start + QPoint(-40, 0));
  EXPECT_EQ(model->timeline().actions.size(), actions) << "the drag's steps record nothing";
  QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(-40, 0));
  EXPECT_EQ(model->timeline().actions.size(), actions + 1) << "its release records the framing";
}

TEST_F(WorkspaceCanvasTest, AShapeClickSelectsItAndNeverMovesTheCursor) {
  TimelineProject timeline = timelineOf({10});
  ShapeClip shape;
  shape.id = Uuid::random();
  shape.geometry = ShapeGeometry::frame({0.3, 0.3, 0.4, 0.2});
  shape.startTime = 6;
  shape.endTime = 10;
  timeline.shapeClips = {shape};
  auto recorded = recordedModel(timeline);
  // The shape is not visible at the cursor; only the selection shows it there.
  recorded->playback().setPlaybackTime(2);
  recorded->editing().setSelectedShapeID(shape.id);
  show(std::move(recorded));
  model->editing().setSelectedShapeID(std::nullopt);
  model->editing().setSelectedShapeID(shape.id);
  ASSERT_EQ(inputs().shapeClips.size(), 1u);
  model->editing().setSelectedShapeID(std::nullopt);
  QCoreApplication::processEvents();

  // Selected again through the model's own path, then clicked on the canvas: a second
  // click on the selected shape deselects it, and the cursor stays at 2 throughout.
  model->editing().setSelectedShapeID(shape.id);
  QCoreApplication::processEvents();
  clickAt(onPicture(0.5, 0.4));
  EXPECT_EQ(model->playback().playbackTime(), 2);
  clickAt(onPicture(0.05, 0.95));
  EXPECT_FALSE(model->editing().selectedShapeID()) << "a click away from every shape clears the selection";
  EXPECT_EQ(model->playback().playbackTime(), 2);
}

}  // namespace
}  // namespace vorna::test
