/*
 * Maps between canvas points and canvas fractions and works out the result of a drag. Pointer
 * input is divided by the canvas size first, and all limiting then happens in fractions, where the
 * canvas spans 0 to 1 on both axes. The four edge tests split a handle into the edges it moves,
 * which lets one formula per edge serve corners and edge middles alike.
 */
#include "ui/canvas/ShapeEditGeometry.hpp"

#include <algorithm>

namespace vorna {

namespace {

constexpr double kMinimumSide = 0.01;  // of the canvas width or height

double side(double length) { return std::max(length, 1.0); }

// The shift `d` limited so that an extent from `low` to `high` stays within 0...1: first
// raised to at least -low, then lowered to at most 1 - high.
double limitedShift(double d, double low, double high) { return std::min(std::max(d, -low), 1 - high); }

// A corner belongs to one horizontal and one vertical group, an edge middle to a single group. No
// handle moves two opposite edges, and `resizedFrame` relies on that.
bool movesLeft(ShapeResizeHandle h) {
  return h == ShapeResizeHandle::topLeft || h == ShapeResizeHandle::left || h == ShapeResizeHandle::bottomLeft;
}
bool movesRight(ShapeResizeHandle h) {
  return h == ShapeResizeHandle::topRight || h == ShapeResizeHandle::right || h == ShapeResizeHandle::bottomRight;
}
bool movesTop(ShapeResizeHandle h) {
  return h == ShapeResizeHandle::topLeft || h == ShapeResizeHandle::top || h == ShapeResizeHandle::topRight;
}
bool movesBottom(ShapeResizeHandle h) {
  return h == ShapeResizeHandle::bottomLeft || h == ShapeResizeHandle::bottom || h == ShapeResizeHandle::bottomRight;
}

}  // namespace

std::string_view rawValue(ShapeResizeHandle handle) {
  switch (handle) {
    case ShapeResizeHandle::topLeft:
      return "topLeft";
    case ShapeResizeHandle::top:
      return "top";
    case ShapeResizeHandle::topRight:
      return "topRight";
    case ShapeResizeHandle::right:
      return "right";
    case ShapeResizeHandle::bottomRight:
      return "bottomRight";
    case ShapeResizeHandle::bottom:
      return "bottom";
    case ShapeResizeHandle::bottomLeft:
      return "bottomLeft";
    case ShapeResizeHandle::left:
      return "left";
  }
  // Reached only by a value that is none of the enumerators.
  return "topLeft";
}

Point handlePoint(ShapeResizeHandle handle, const Rect& frame) {
  const Rect f = frame.standardized();
  // An axis the handle does not move takes the middle: `top` gives midX and minY, `topLeft` gives
  // minX and minY.
  const double x = movesLeft(handle) ? f.minX() : movesRight(handle) ? f.maxX() : f.midX();
  const double y = movesTop(handle) ? f.minY() : movesBottom(handle) ? f.maxY() : f.midY();
  return {x, y};
}

// Neither clamps nor standardizes: a frame reaching past the canvas keeps its position and size.
Rect frameInPoints(const NormalizedRect& frame, Size canvasSize) {
  return {frame.x * canvasSize.width, frame.y * canvasSize.height, frame.width * canvasSize.width,
          frame.height * canvasSize.height};
}

// On a canvas 200 points wide, x = 150 gives 0.75, and x = 250 gives 1.25, which is clamped to 1.
NormalizedPoint normalizedPoint(Point location, Size canvasSize) {
  return {std::clamp(location.x / side(canvasSize.width), 0.0, 1.0),
          std::clamp(location.y / side(canvasSize.height), 0.0, 1.0)};
}

ShapeGeometry translatedGeometry(const ShapeGeometry& geometry, Point translation, Size canvasSize) {
  const double dx = translation.x / side(canvasSize.width);
  const double dy = translation.y / side(canvasSize.height);
  if (const ShapeGeometry::Arrow* arrow = geometry.arrowEnds()) {
    const NormalizedPoint& s = arrow->start;
    const NormalizedPoint& e = arrow->end;
    // Both ends get the same shift, limited by the extent they span together, so length and
    // direction are kept. With ends at 0.2 and 0.7, a shift of 0.5 is cut to 1 - 0.7 = 0.3 and the
    // ends land on 0.5 and 1.
    const double x = limitedShift(dx, std::min(s.x, e.x), std::max(s.x, e.x));
    const double y = limitedShift(dy, std::min(s.y, e.y), std::max(s.y, e.y));
    return ShapeGeometry::arrow({s.x + x, s.y + y}, {e.x + x, e.y + y});
  }
  // Relies on a geometry without arrow ends having a frame.
  const NormalizedRect& r = *geometry.frameRect();
  return ShapeGeometry::frame(
      {r.x + limitedShift(dx, r.x, r.x + r.width), r.y + limitedShift(dy, r.y, r.y + r.height), r.width, r.height});
}

NormalizedRect resizedFrame(ShapeResizeHandle handle, Point location, const NormalizedRect& displayed,
                            Size canvasSize) {
  const NormalizedPoint p = normalizedPoint(location, canvasSize);
  const double minX = displayed.x;
  const double maxX = displayed.x + displayed.width;
  const double minY = displayed.y;
  const double maxY = displayed.y + displayed.height;
  // The dragged edge stops at the minimum side and never crosses over. With a frame from 0.2 to
  // 0.6 and the left edge dragged to 0.9, the new edge is min(0.9, 0.59) = 0.59, leaving a width
  // of 0.01.
  const double newMinX = movesLeft(handle) ? std::min(p.x, maxX - kMinimumSide) : minX;
  const double newMaxX = movesRight(handle) ? std::max(p.x, newMinX + kMinimumSide) : maxX;
  const double newMinY = movesTop(handle) ? std::min(p.y, maxY - kMinimumSide) : minY;
  const double newMaxY = movesBottom(handle) ? std::max(p.y, newMinY + kMinimumSide) : maxY;
  // The canvas limit comes last and so takes precedence over the minimum side: the origin is
  // clamped first, then the size is cut to the room that remains beyond it.
  const double x = std::clamp(newMinX, 0.0, 1.0);
  const double y = std::clamp(newMinY, 0.0, 1.0);
  return {x, y, std::min(std::max(newMaxX - newMinX, 0.0), 1 - x), std::min(std::max(newMaxY - newMinY, 0.0), 1 - y)};
}

ShapeGeometry::Arrow movedArrowEndpoint(const ShapeGeometry::Arrow& arrow, bool isStart, Point location,
                                        Size canvasSize) {
  ShapeGeometry::Arrow moved = arrow;
  (isStart ? moved.start : moved.end) = normalizedPoint(location, canvasSize);
  return moved;
}

}  // namespace vorna
