/*
 * Computes the outline of an arrow and converts a shape's geometry to and from JSON. The outline
 * works in drawing units, while the coded points stay canvas fractions, so a caller scales them
 * first. Coding branches on the case held, and the key written picks the branch when reading.
 */
#include "document/ShapeGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

std::array<Point, 7> ShapeGeometry::arrowPath(Point start, Point end, double referenceSize) {
  const double dx = end.x - start.x;
  const double dy = end.y - start.y;
  // A floor on the length keeps the direction finite for a zero-length arrow.
  const double length = std::max(std::hypot(dx, dy), 0.001);
  // The head takes at most 46% of the length, so a short arrow keeps some shaft. With
  // `referenceSize` 1000, a length of 200 gives a head of 75, a length of 100 one of 46.
  const double headLength = std::min(0.46 * length, std::max(0.075 * referenceSize, 12.0));
  const double shaftWidth = std::max(0.018 * referenceSize, 4.0);
  // The second term keeps the wings wider than the shaft once its minimum applies: at
  // `referenceSize` 100 the shaft is 4 and the head 9.6, not 6.5.
  const double headWidth = std::max(0.065 * referenceSize, 2.4 * shaftWidth);

  const Point u{dx / length, dy / length};
  // `u` turned by a quarter, so offsets along it widen the arrow evenly on both sides.
  const Point n{-u.y, u.x};
  const Point base{end.x - headLength * u.x, end.y - headLength * u.y};
  const auto offset = [&n](Point p, double distance) { return Point{p.x + n.x * distance, p.y + n.y * distance}; };

  return {
      offset(start, shaftWidth / 2),   // shaft, one side
      offset(base, shaftWidth / 2),    //
      offset(base, headWidth / 2),     // head wing
      end,                             // tip
      offset(base, -headWidth / 2),    // other head wing
      offset(base, -shaftWidth / 2),   //
      offset(start, -shaftWidth / 2),  // shaft, other side
  };
}

namespace json {

Json Coder<ShapeGeometry>::encode(const ShapeGeometry& value) {
  if (const auto* rect = value.frameRect()) return makeSingleCase("frame", ObjectWriter().required("_0", *rect).take());
  // Not null here, because the payload has just two alternatives and the frame was ruled out
  // above.
  const auto& arrow = *value.arrowEnds();
  return makeSingleCase("arrow", ObjectWriter().required("start", arrow.start).required("end", arrow.end).take());
}

ShapeGeometry Coder<ShapeGeometry>::decode(JsonValue j) {
  const auto one = singleCase(j, {"frame", "arrow"});
  if (one.name == "frame") {
    const ObjectReader r(one.payload, "ShapeGeometry.frame");
    return ShapeGeometry::frame(r.required<NormalizedRect>("_0"));
  }
  const ObjectReader r(one.payload, "ShapeGeometry.arrow");
  const auto start = r.required<NormalizedPoint>("start");
  return ShapeGeometry::arrow(start, r.required<NormalizedPoint>("end"));
}

}  // namespace json
}  // namespace vorna
