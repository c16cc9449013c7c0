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
  static Point decode(const Json& j);
};

template <>
struct Coder<Size> {
  static Json encode(const Size& s);
  static Size decode(const Json& j);
};

template <>
struct Coder<Rect> {
  static Json encode(const Rect& r);
  static Rect decode(const Json& j);
};

template <>
struct Coder<Uuid> {
  static Json encode(const Uuid& id);
  static Uuid decode(const Json& j);
};

template <>
struct Coder<Date> {
  static Json encode(const Date& date);
  static Date decode(const Json& j);
};

}  // namespace vorna::json
