#pragma once

// The geometry of moving and resizing a shape on the canvas: the eight resize handles, the
// conversion of pointer locations to canvas fractions, the limited move translation, the
// resized frame and the dragged arrow endpoint. Pure functions of values; lengths in canvas
// points, geometry in canvas fractions. A canvas side of 1 point or less counts as 1, so
// nothing is divided by zero.

#include <array>
#include <string_view>

#include "document/Geometry.hpp"
#include "document/NormalizedGeometry.hpp"
#include "document/ShapeGeometry.hpp"

namespace vorna {

// The handles of a frame, in the order they are drawn (later ones on top).
enum class ShapeResizeHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

inline constexpr std::array<ShapeResizeHandle, 8> kShapeResizeHandles{
    ShapeResizeHandle::topLeft,     ShapeResizeHandle::top,    ShapeResizeHandle::topRight,   ShapeResizeHandle::right,
    ShapeResizeHandle::bottomRight, ShapeResizeHandle::bottom, ShapeResizeHandle::bottomLeft, ShapeResizeHandle::left,
};

// The case name ("topLeft").
std::string_view rawValue(ShapeResizeHandle handle);

// Where the handle sits on `frame` (points): a corner or the middle of an edge.
Point handlePoint(ShapeResizeHandle handle, const Rect& frame);

// `frame` in canvas points.
Rect frameInPoints(const NormalizedRect& frame, Size canvasSize);

// A pointer location in canvas fractions, each clamped to 0...1.
NormalizedPoint normalizedPoint(Point location, Size canvasSize);

// `geometry` moved by `translation` points, each axis limited on its own so that the frame,
// or both arrow points, stay on the canvas (where the two limits of an axis conflict, the
// far one wins: a frame reaching past the right edge moves left). The size is unchanged.
ShapeGeometry translatedGeometry(const ShapeGeometry& geometry, Point translation, Size canvasSize);

// The frame after dragging `handle` of `displayed` to `location` (points): the edges the
// handle moves follow the pointer but stop 0.01 short of the opposite edge, the others stay
// exactly; the result is clamped to the canvas.
NormalizedRect resizedFrame(ShapeResizeHandle handle, Point location, const NormalizedRect& displayed, Size canvasSize);

// `arrow` with its start (or end) at `location` (points); the other point kept. The two
// points may meet.
ShapeGeometry::Arrow movedArrowEndpoint(const ShapeGeometry::Arrow& arrow, bool isStart, Point location,
                                        Size canvasSize);

}  // namespace vorna
