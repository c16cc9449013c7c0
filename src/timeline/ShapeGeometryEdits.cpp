/*
 * Converts shape geometry between frames and arrows, and clamps it to a canvas that runs from 0 to
 * 1 on both axes. Both conversions branch on frameRect() first, and a null there is taken to mean
 * an arrow, so arrowEnds() is dereferenced without a test.
 */
#include "timeline/ShapeGeometryEdits.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {
namespace {

// At or below 0 gives 0, above 1 gives 1; anything else (NaN included) passes unchanged.
double clampedUnit(double value) {
  if (value <= 0) return 0;
  if (value > 1) return 1;
  return value;
}

NormalizedPoint clampedUnit(const NormalizedPoint& point) { return {clampedUnit(point.x), clampedUnit(point.y)}; }

struct AxisSpan {
  double origin;
  double size;
};

// One axis of the frame over an arrow's bounding box.
AxisSpan frameAxis(double a, double b) {
  double size = std::abs(a - b);
  if (size <= kMinimumConvertedFrameSide) size = kMinimumConvertedFrameSide;
  double origin = std::min(a, b);
  // Ends at 0.99 and 1 give a size raised to 0.04, so the origin moves back from 0.99 to 0.96.
  if (origin > 1 - size) origin = 1 - size;
  origin = clampedUnit(origin);
  // Matters for arrows reaching past the canvas: ends at -0.5 and 1.2 give size 1.7 and origin 0,
  // and the size is cut to 1.
  size = std::min(size, 1 - origin);
  return {origin, size};
}

}  // namespace

ShapeGeometry converted(const ShapeGeometry& geometry, ShapeKind kind) {
  const bool wantsArrow = kind == ShapeKind::arrow;
  if (const NormalizedRect* rect = geometry.frameRect()) {
    if (!wantsArrow) return geometry;
    return ShapeGeometry::arrow(clampedUnit(NormalizedPoint{rect->x, rect->y + rect->height}),
                                clampedUnit(NormalizedPoint{rect->x + rect->width, rect->y}));
  }
  const ShapeGeometry::Arrow& arrow = *geometry.arrowEnds();
  if (wantsArrow) return geometry;
  // The arrow's direction is lost here, as swapped ends give the same frame.
  const AxisSpan x = frameAxis(arrow.start.x, arrow.end.x);
  const AxisSpan y = frameAxis(arrow.start.y, arrow.end.y);
  return ShapeGeometry::frame({x.origin, y.origin, x.size, y.size});
}

ShapeGeometry clampedToCanvas(const ShapeGeometry& geometry) {
  if (const NormalizedRect* rect = geometry.frameRect()) {
    NormalizedRect result = *rect;
    result.x = clampedUnit(rect->x);
    result.y = clampedUnit(rect->y);
    // The size is measured from the clamped origin: x -0.2 with width 0.5 becomes x 0 with the
    // width still 0.5.
    if (result.width <= 0) {
      result.width = 0;
    } else if (result.width > 1 - result.x) {
      result.width = 1 - result.x;
    }
    if (result.height <= 0) {
      result.height = 0;
    } else if (result.height > 1 - result.y) {
      result.height = 1 - result.y;
    }
    return ShapeGeometry::frame(result);
  }
  const ShapeGeometry::Arrow& arrow = *geometry.arrowEnds();
  return ShapeGeometry::arrow(clampedUnit(arrow.start), clampedUnit(arrow.end));
}

}  // namespace vorna
