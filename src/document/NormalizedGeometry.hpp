#pragma once

// Geometry in fractions of the canvas: x of its width, y of its height, from the top-left
// corner with y growing downwards. Nothing here limits the values; the editing engine keeps
// shapes inside the canvas.

#include "document/Json.hpp"

namespace vorna {

struct NormalizedPoint {
  double x = 0;
  double y = 0;

  friend bool operator==(const NormalizedPoint&, const NormalizedPoint&) = default;
};

// `x`, `y` is the top-left corner. Compared field by field (unlike `Rect`).
struct NormalizedRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const NormalizedRect&, const NormalizedRect&) = default;
};

namespace json {
template <>
struct Coder<NormalizedPoint> {
  static Json encode(const NormalizedPoint& value);
  static NormalizedPoint decode(JsonValue j);
};

template <>
struct Coder<NormalizedRect> {
  static Json encode(const NormalizedRect& value);
  static NormalizedRect decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
