// Moving and resizing the selected shape on the canvas, as a user does it: real presses,
// moves and releases on a 360 x 640 canvas, with every report recorded. Positions are given
// in canvas fractions; the limits are those of a canvas of any size.
#include <gtest/gtest.h>

#include "ShapeTestSupport.hpp"
#include "ui/canvas/ShapeEditGeometry.hpp"

namespace vorna {
namespace {

using test::arrow;
using test::frame;
using test::makeShape;
using test::ShapeHost;

// The ASSERT leaves only this helper, so after a geometry that holds no frame the failure is
// recorded and the calling test goes on. The tolerance of 1e-9 absorbs the rounding of turning
// fractions into canvas points and back.
void expectFrame(const ShapeGeometry& geometry, NormalizedRect expected) {
  const NormalizedRect* r = geometry.frameRect();
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(r->x, expected.x, 1e-9);
  EXPECT_NEAR(r->y, expected.y, 1e-9);
  EXPECT_NEAR(r->width, expected.width, 1e-9);
  EXPECT_NEAR(r->height, expected.height, 1e-9);
}

// Start and end are compared separately, so an arrow reported with its ends swapped fails even
// though it covers the same line.
void expectArrow(const ShapeGeometry& geometry, NormalizedPoint start, NormalizedPoint end) {
  const ShapeGeometry::Arrow* a = geometry.arrowEnds();
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->start.x, start.x, 1e-9);
  EXPECT_NEAR(a->start.y, start.y, 1e-9);
  EXPECT_NEAR(a->end.x, end.x, 1e-9);
  EXPECT_NEAR(a->end.y, end.y, 1e-9);
}

// The limit applies to the whole shape, which keeps its size. In the first case x would be 0.7 +
// 0.5 = 1.2, but a frame 0.2 wide may start no further right than 0.8. The arrow moved right by
// 0.9 gets only 0.4, which brings its end from 0.6 to 1.0 and its start from 0.2 to 0.6.
TEST(ShapeMove, StaysOnTheCanvasAndReportsOnceAtTheEnd) {
  const struct {
    const char* what;
    ShapeGeometry geometry;
    QPointF grab;   // fractions
    QPointF shift;  // fractions of the canvas
    ShapeGeometry expected;
  } cases[] = {
      {"right, limited at the edge", frame(0.7, 0.1, 0.2, 0.2), {0.8, 0.2}, {0.5, 0}, frame(0.8, 0.1, 0.2, 0.2)},
      {"left past the edge", frame(0.7, 0.1, 0.2, 0.2), {0.8, 0.2}, {-1.0, 0.025}, frame(0, 0.125, 0.2, 0.2)},
      {"down within the canvas", frame(0.2, 0.2, 0.3, 0.1), {0.3, 0.25}, {0.1, 0.25}, frame(0.3, 0.45, 0.3, 0.1)},
      {"arrow far right", arrow(0.2, 0.5, 0.6, 0.5), {0.4, 0.5}, {0.9, 0}, arrow(0.6, 0.5, 1.0, 0.5)},
      {"arrow far up", arrow(0.2, 0.5, 0.6, 0.5), {0.4, 0.5}, {0, -0.8}, arrow(0.2, 0, 0.6, 0)},
      // A hand-edited frame reaching past the right edge is pushed back by its first move.
      {"frame past the edge", frame(0.9, 0.4, 0.3, 0.1), {0.95, 0.45}, {0.0, 0.05}, frame(0.7, 0.45, 0.3, 0.1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShapeHost host({makeShape(c.geometry)});
    host.select(0);
    const QPointF from = host.at(c.grab.x(), c.grab.y());
    host.press(from);
    // Two points are still too few to count as a move; the next step, half the shift, starts it.
    // The result is measured from the press all the same: in the third case 0.2 + 0.1 gives
    // exactly 0.3, with nothing taken off for the first points.
    host.moveTo(from + QPointF(2, 0));
    host.moveTo(from + host.at(c.shift.x(), c.shift.y()) / 2);
    EXPECT_TRUE(host.updates.empty()) << "nothing is reported during the gesture";
    host.moveTo(from + host.at(c.shift.x(), c.shift.y()));
    host.release(from + host.at(c.shift.x(), c.shift.y()));
    // The host records a geometry before it clamps its own stored copy, so these checks see the
    // limits applied by the canvas itself.
    ASSERT_EQ(host.updates.size(), 1u);
    if (c.expected.arrowEnds()) {
      expectArrow(host.updates[0], c.expected.arrowEnds()->start, c.expected.arrowEnds()->end);
    } else {
      expectFrame(host.updates[0], *c.expected.frameRect());
    }
    EXPECT_TRUE(host.selects.empty()) << "a move is not a click";
    EXPECT_TRUE(host.canvas.view.shapeEditor().translation().isNull()) << "the translation is reset";
  }
}

TEST(ShapeMove, BelowThreePointsIsNoMoveAndAZeroTranslationReportsNothing) {
  ShapeHost host({makeShape(frame(0.3, 0.3, 0.3, 0.2))});
  host.select(0);
  const QPointF from = host.at(0.45, 0.4);
  host.press(from);
  host.moveTo(from + QPointF(2, 0));
  host.release(from + QPointF(2, 0));
  EXPECT_TRUE(host.updates.empty());
  ASSERT_EQ(host.selects.size(), 1u) << "a click on the selected shape, which toggles it";
  EXPECT_FALSE(host.inputs.selectedShapeID);

  // The click above toggled the selection off, so the shape must be selected again before it can
  // be dragged.
  host.select(0);
  host.press(from);
  // Twenty points turn the press into a move, and it stays one after the pointer returns. If the
  // release counted, its 5 points would be reported as a shift of 5 / 360 of the width.
  host.moveTo(from + QPointF(20, 0));
  host.moveTo(from);  // back where it started: the last translation is zero
  host.release(from + QPointF(5, 0));
  EXPECT_TRUE(host.updates.empty()) << "the last move's translation counts, not the release's";
}

TEST(ShapeMove, ChromeFollowsThePointerWhileTheShapeStaysUntilStored) {
  ShapeHost host({makeShape(frame(0.2, 0.3, 0.3, 0.1), ShapeStyle::solid, ShapeColor::cyan)});
  host.select(0);
  const QPointF from = host.at(0.35, 0.35);
  host.press(from);
  host.moveTo(from + QPointF(10, 0));
  // The last move is straight down from the press, so the sideways 10 points before it leave no
  // trace. The frame covers y 192 to 256 as stored and 392 to 456 once moved, so the two places do
  // not overlap and each can be probed alone.
  host.moveTo(from + QPointF(0, 200));
  const QImage during = host.canvas.grabCanvas();
  const QRgb cyan = qRgb(0, 219, 242);
  EXPECT_LE(test::colourDistance(during.pixel(host.at(0.35, 0.35).toPoint()), cyan), 3) << "drawn where stored";
  const QPoint movedHandle = (host.at(0.2, 0.3) + QPointF(0, 200)).toPoint();
  EXPECT_GT(test::luminance(during.pixel(movedHandle)), 200) << "the top-left handle follows the pointer";
  host.release(from + QPointF(0, 200));
  const QImage after = host.canvas.grabCanvas();
  EXPECT_LE(test::colourDistance(after.pixel((host.at(0.35, 0.35) + QPointF(0, 200)).toPoint()), cyan), 3)
      << "drawn at the stored new place";
  test::saveGrabForReview(after, "shape-moved");
}

TEST(ShapeResize, HandlesMoveTheirEdgesWithinTheLimits) {
  const struct {
    const char* what;
    ShapeResizeHandle handle;
    QPointF to;  // canvas fractions; may lie off the canvas
    NormalizedRect expected;
  } cases[] = {
      {"left past the opposite edge", ShapeResizeHandle::left, {0.8, 0.4}, {0.59, 0.2, 0.01, 0.4}},
      {"bottom right past the corner", ShapeResizeHandle::bottomRight, {1.1, 1.05}, {0.2, 0.2, 0.8, 0.8}},
      {"top above the canvas", ShapeResizeHandle::top, {0.45, -0.05}, {0.2, 0, 0.4, 0.6}},
      {"top left inwards", ShapeResizeHandle::topLeft, {0.3, 0.25}, {0.3, 0.25, 0.3, 0.35}},
      {"bottom past the top", ShapeResizeHandle::bottom, {0.4, 0.1}, {0.2, 0.2, 0.4, 0.01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A canvas with room above and below it, so the pointer can leave it.
    ShapeHost host({makeShape(frame(0.2, 0.2, 0.4, 0.4))}, {360, 800});
    host.select(0);
    // The box is measured on the 360 x 640 canvas and not on the taller widget, because the host's
    // gestures take canvas points and convert them to widget positions themselves.
    const Rect box = frameInPoints({0.2, 0.2, 0.4, 0.4}, {360, 640});
    const Point handle = handlePoint(c.handle, box);
    host.drag({handle.x, handle.y}, host.at(c.to.x(), c.to.y()));
    ASSERT_EQ(host.updates.size(), 1u);
    expectFrame(host.updates[0], c.expected);
    ASSERT_TRUE(host.canvas.view.shapeEditor().geometryPreview()) << "the preview stays until the next turn";
    // The preview is cleared from the event loop, so the check has to let it run; a plain check
    // here would still find the preview.
    QTRY_VERIFY(!host.canvas.view.shapeEditor().geometryPreview());
  }
}

TEST(ShapeResize, AClickOnAHandleReportsNothing) {
  ShapeHost host({makeShape(frame(0.2, 0.2, 0.4, 0.4))});
  host.select(0);
  const Point handle = handlePoint(ShapeResizeHandle::right, frameInPoints({0.2, 0.2, 0.4, 0.4}, {360, 640}));
  host.click({handle.x, handle.y});
  EXPECT_TRUE(host.updates.empty());
  EXPECT_EQ(host.deselects, 0) << "the handle took the click, not the background";
  EXPECT_TRUE(host.selects.empty());
}

// Arrows have no least length, unlike frames, which keep 0.01 in each direction.
TEST(ShapeResize, ArrowEndpointsMayMeet) {
  ShapeHost host({makeShape(arrow(0.2, 0.5, 0.6, 0.5), ShapeStyle::solid, ShapeColor::white)});
  host.select(0);
  host.drag(host.at(0.6, 0.5), host.at(0.2, 0.5));
  ASSERT_EQ(host.updates.size(), 1u);
  expectArrow(host.updates[0], {0.2, 0.5}, {0.2, 0.5});
  QTRY_VERIFY(!host.canvas.view.shapeEditor().geometryPreview());

  // The collapsed arrow draws nothing, and its end handle, which lies on top, pulls it
  // apart again.
  const QImage collapsed = host.canvas.grabCanvas();
  // The selection stays set while the shapes are taken away, and the saved copy brings back the
  // same ids, so the arrow is selected again once it is restored.
  const std::vector<ShapeClip> shapes = host.inputs.shapeClips;
  host.inputs.shapeClips.clear();
  host.apply();
  const QImage bare = host.canvas.grabCanvas();
  // The probes leave out x = 0.2, where the handles of the collapsed arrow lie.
  for (double x : {0.15, 0.3, 0.4, 0.5, 0.6})
    EXPECT_EQ(collapsed.pixel(host.at(x, 0.5).toPoint()), bare.pixel(host.at(x, 0.5).toPoint())) << x;
  host.inputs.shapeClips = shapes;
  host.apply();
  host.drag(host.at(0.2, 0.5), host.at(0.1, 0.25));
  ASSERT_EQ(host.updates.size(), 2u);
  expectArrow(host.updates[1], {0.2, 0.5}, {0.1, 0.25});
}

// Only the host's callback writes to the stored shape, so without it the frame keeps its height of
// 0.4 although the drag asked for 40 / 640 more.
TEST(ShapeResize, WithoutACallbackNothingIsReportedAndThePreviewStillClears) {
  ShapeHost host({makeShape(frame(0.2, 0.2, 0.4, 0.4))});
  host.select(0);
  host.inputs.onUpdateShapeGeometry = nullptr;
  host.apply();
  const Point handle = handlePoint(ShapeResizeHandle::bottom, frameInPoints({0.2, 0.2, 0.4, 0.4}, {360, 640}));
  host.drag({handle.x, handle.y}, {handle.x, handle.y + 40});
  EXPECT_TRUE(host.updates.empty());
  QTRY_VERIFY(!host.canvas.view.shapeEditor().geometryPreview());
  expectFrame(host.shape(0).geometry, {0.2, 0.2, 0.4, 0.4});
}

TEST(ShapeEditGeometry, ResizedFrameOnATinyCanvasDividesByOne) {
  // A canvas under one point: locations count in whole points.
  const NormalizedRect r = resizedFrame(ShapeResizeHandle::right, {0.5, 0.5}, {0.1, 0.1, 0.2, 0.2}, {0, 0});
  EXPECT_DOUBLE_EQ(r.x, 0.1);
  EXPECT_DOUBLE_EQ(r.width, 0.4);
  // Dividing by the real width of 0.5 would turn the shift of 0.25 into 0.5 and give x = 0.6;
  // counted in whole points it stays 0.25 and gives 0.35.
  const ShapeGeometry moved = translatedGeometry(frame(0.1, 0.1, 0.2, 0.2), {0.25, 0}, {0.5, 0.5});
  EXPECT_DOUBLE_EQ(moved.frameRect()->x, 0.35);
}

}  // namespace
}  // namespace vorna
