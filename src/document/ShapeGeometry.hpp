#pragma once

#include <array>
#include <variant>

#include "document/Geometry.hpp"
#include "document/Json.hpp"
#include "document/NormalizedGeometry.hpp"

namespace vorna {

// Where a shape is drawn, in canvas fractions: the box of a rectangle or ellipse, or the two
// ends of an arrow (head at `end`). Coded in the one-key form:
// {"frame": {"_0": {x, y, width, height}}} or {"arrow": {"start": {x, y}, "end": {x, y}}}.
struct ShapeGeometry {
  struct Arrow {
    NormalizedPoint start;
    NormalizedPoint end;
    friend bool operator==(const Arrow&, const Arrow&) = default;
  };

  enum class Case { frame, arrow };
  using Payload = std::variant<NormalizedRect, Arrow>;

  Payload payload;

  static ShapeGeometry frame(const NormalizedRect& rect) { return {rect}; }
  static ShapeGeometry arrow(const NormalizedPoint& start, const NormalizedPoint& end) { return {Arrow{start, end}}; }

  Case kind() const { return static_cast<Case>(payload.index()); }
  // The box of a `frame` geometry, else null.
  const NormalizedRect* frameRect() const { return std::get_if<NormalizedRect>(&payload); }
  // The ends of an `arrow` geometry, else null.
  const Arrow* arrowEnds() const { return std::get_if<Arrow>(&payload); }

  // The closed outline of an arrow from `start` to `end` (head at `end`), in drawing units
  // (canvas fractions times the canvas size), as its seven corners in drawing order: shaft
  // side, head base, head wing, tip, other wing, head base, other shaft side. The path
  // closes from the last corner back to the first. `referenceSize` is the canvas width in
  // the same units; it sets the head and shaft proportions, with minimums for small canvases.
  // A zero-length arrow gives seven corners on `start`.
  static std::array<Point, 7> arrowPath(Point start, Point end, double referenceSize);

  friend bool operator==(const ShapeGeometry&, const ShapeGeometry&) = default;
};

namespace json {
template <>
struct Coder<ShapeGeometry> {
  static Json encode(const ShapeGeometry& value);
  static ShapeGeometry decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
