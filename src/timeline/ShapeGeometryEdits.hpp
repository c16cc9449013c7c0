#pragma once

// Geometry operations behind the shape edits and the canvas drags. Pure functions of values.

#include "document/ShapeEnums.hpp"
#include "document/ShapeGeometry.hpp"

namespace vorna {

// The smallest width and height of a frame made from an arrow.
inline constexpr double kMinimumConvertedFrameSide = 0.04;

// `geometry` in the form a shape of `kind` carries: a frame for rectangles and ellipses, an
// arrow for arrows. A geometry already in that form comes back unchanged.
// - frame to arrow: from the frame's lower-left to its upper-right corner, each coordinate
//   clamped to the canvas;
// - arrow to frame: per axis, the arrow's extent raised to at least 0.04, placed at the
//   smaller coordinate and pushed back inside the canvas, its size then cut to what fits.
ShapeGeometry converted(const ShapeGeometry& geometry, ShapeKind kind);

// `geometry` kept inside the canvas: a frame's origin clamped to 0...1 and its size cut so
// that it ends at the canvas edge at most (a size at or below 0 becomes 0); an arrow's two
// points clamped to 0...1. Clamping lets NaN pass unchanged.
ShapeGeometry clampedToCanvas(const ShapeGeometry& geometry);

}  // namespace vorna
