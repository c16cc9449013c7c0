/*
 * Checks the pure geometry rules behind shape edits: converting between frames and arrows, and
 * limiting either one to the canvas, whose coordinates run from 0 to 1. Each table row goes
 * through converted or clampedToCanvas, and expectGeometryNear compares the outcome within a small
 * rounding margin. Only conversion from arrow to frame enforces a minimum size of 0.04; clamping
 * lets a size drop to 0.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "timeline/ShapeGeometryEdits.hpp"

namespace vorna {
namespace {

ShapeGeometry frame(double x, double y, double width, double height) {
  return ShapeGeometry::frame({x, y, width, height});
}
ShapeGeometry arrow(double x1, double y1, double x2, double y2) { return ShapeGeometry::arrow({x1, y1}, {x2, y2}); }

// Same case and every coordinate within rounding of the expected one.
void expectGeometryNear(const ShapeGeometry& actual, const ShapeGeometry& expected, const char* what) {
  constexpr double kEps = 1e-12;
  // A failure leaves this helper at once, before a pointer of the wrong case is dereferenced, yet
  // the caller's loop still goes on to its next row.
  ASSERT_EQ(actual.kind(), expected.kind()) << what;
  if (const NormalizedRect* e = expected.frameRect()) {
    const NormalizedRect* a = actual.frameRect();
    EXPECT_NEAR(a->x, e->x, kEps) << what;
    EXPECT_NEAR(a->y, e->y, kEps) << what;
    EXPECT_NEAR(a->width, e->width, kEps) << what;
    EXPECT_NEAR(a->height, e->height, kEps) << what;
  } else {
    const auto* e2 = expected.arrowEnds();
    const auto* a2 = actual.arrowEnds();
    EXPECT_NEAR(a2->start.x, e2->start.x, kEps) << what;
    EXPECT_NEAR(a2->start.y, e2->start.y, kEps) << what;
    EXPECT_NEAR(a2->end.x, e2->end.x, kEps) << what;
    EXPECT_NEAR(a2->end.y, e2->end.y, kEps) << what;
  }
}

TEST(ShapeGeometryConversion, FollowsTheTargetKind) {
  struct Case {
    const char* what;
    ShapeGeometry geometry;
    ShapeKind kind;
    ShapeGeometry expected;
  };
  // Arrow to frame takes the bounding box, raises each extent to 0.04, caps it at 1 and then
  // shifts the origin so that the frame fits. For the last row the height is 1.3 - 0.999 = 0.301,
  // so y becomes 1 - 0.301 = 0.699. Conversions that keep the form don't clamp at all.
  const Case cases[] = {
      {"frame to rectangle keeps it", frame(0.1, 0.2, 0.3, 0.4), ShapeKind::rectangle, frame(0.1, 0.2, 0.3, 0.4)},
      {"frame to ellipse keeps it, even outside the canvas", frame(-0.5, 0.2, 3, 0.4), ShapeKind::ellipse,
       frame(-0.5, 0.2, 3, 0.4)},
      {"arrow to arrow keeps it, even outside the canvas", arrow(-1, 2, 0.5, 0.5), ShapeKind::arrow,
       arrow(-1, 2, 0.5, 0.5)},
      {"frame to arrow runs lower left to upper right", frame(0.1, 0.2, 0.3, 0.4), ShapeKind::arrow,
       arrow(0.1, 0.6, 0.4, 0.2)},
      {"frame to arrow clamps past the far edges", frame(0.8, 0.9, 0.5, 0.3), ShapeKind::arrow, arrow(0.8, 1, 1, 0.9)},
      {"frame to arrow clamps below zero", frame(-0.2, -0.1, 0.1, 0.05), ShapeKind::arrow, arrow(0, 0, 0, 0)},
      {"arrow to frame covers its bounding box", arrow(0.7, 0.2, 0.1, 0.6), ShapeKind::rectangle,
       frame(0.1, 0.2, 0.6, 0.4)},
      {"a short arrow at the right edge becomes a minimum frame inside the canvas", arrow(0.98, 0.5, 0.99, 0.5),
       ShapeKind::ellipse, frame(0.96, 0.5, 0.04, 0.04)},
      {"an extent of exactly 0.04 stays 0.04", arrow(0.2, 0.3, 0.24, 0.3), ShapeKind::rectangle,
       frame(0.2, 0.3, 0.04, 0.04)},
      {"an arrow wider than the canvas becomes the full width", arrow(-0.5, 0.2, 1.5, 0.2), ShapeKind::rectangle,
       frame(0, 0.2, 1, 0.04)},
      {"an origin left of the canvas is clamped to 0", arrow(-0.3, 0.1, -0.28, 0.5), ShapeKind::rectangle,
       frame(0, 0.1, 0.04, 0.4)},
      {"a long arrow near the bottom is pushed up to fit", arrow(0.5, 0.999, 0.52, 1.3), ShapeKind::rectangle,
       frame(0.5, 0.699, 0.04, 0.301)},
  };
  for (const Case& c : cases) expectGeometryNear(converted(c.geometry, c.kind), c.expected, c.what);
}

TEST(ShapeGeometryConversion, ArrowRoundTripGivesAFrameInsideTheCanvas) {
  // The arrow runs from (0.1, 0.6) to (0.4, 0.2), and the box around those corners is the original
  // frame again.
  const ShapeGeometry back = converted(converted(frame(0.1, 0.2, 0.3, 0.4), ShapeKind::arrow), ShapeKind::rectangle);
  expectGeometryNear(back, frame(0.1, 0.2, 0.3, 0.4), "rectangle to arrow and back");
}

TEST(ShapeGeometryClamp, KeepsTheGeometryInsideTheCanvas) {
  struct Case {
    const char* what;
    ShapeGeometry geometry;
    ShapeGeometry expected;
  };
  // The origin is clamped first and the size is then cut to the room left. A frame at -0.5 with
  // width 2 moves to 0 and gets width 1, while one at -0.1 with width 0.5 keeps its full width.
  const Case cases[] = {
      {"frame inside stays", frame(0.2, 0.3, 0.5, 0.4), frame(0.2, 0.3, 0.5, 0.4)},
      {"origin clamped, height cut at the bottom edge", frame(-0.1, 1.2, 0.5, 0.3), frame(0, 1, 0.5, 0)},
      {"width cut at the right edge, negative height becomes 0", frame(0.7, 0.5, 0.6, -0.2), frame(0.7, 0.5, 0.3, 0)},
      {"zero size stays zero", frame(0.4, 0.4, 0, 0), frame(0.4, 0.4, 0, 0)},
      {"size is cut after the origin is clamped", frame(-0.5, -0.5, 2, 0.5), frame(0, 0, 1, 0.5)},
      {"arrow points clamped", arrow(-0.2, 0.5, 1.4, 1.0), arrow(0, 0.5, 1, 1)},
      {"arrow inside stays", arrow(0.1, 0.9, 0.8, 0.2), arrow(0.1, 0.9, 0.8, 0.2)},
  };
  for (const Case& c : cases) expectGeometryNear(clampedToCanvas(c.geometry), c.expected, c.what);
}

}  // namespace
}  // namespace vorna
