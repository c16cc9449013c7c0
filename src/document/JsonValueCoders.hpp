#pragma once

// JSON forms of the small shared value types: rectangles as [[x, y], [width, height]],
// UUIDs as upper-case strings (read in either case), dates as ISO-8601 UTC whole seconds.

#include "document/Date.hpp"
#include "document/Geometry.hpp"
#include "document/Json.hpp"
#include "document/Uuid.hpp"

namespace vorna::json {

template <>
struct Coder<Point> {
  static Json encode(const Point& p);
  static Point decode(JsonValue j);
};

template <>
struct Coder<Size> {
  static Json encode(const Size& s);
  static Size decode(JsonValue j);
};

template <>
struct Coder<Rect> {
  static Json encode(const Rect& r);
  static Rect decode(JsonValue j);
};

template <>
struct Coder<Uuid> {
  static Json encode(const Uuid& id);
  static Uuid decode(JsonValue j);
};

template <>
struct Coder<Date> {
  static Json encode(const Date& date);
  static Date decode(JsonValue j);
};

}  // namespace vorna::json
