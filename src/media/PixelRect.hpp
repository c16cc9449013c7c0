#pragma once

namespace vorna {

// A rectangle of whole pixels; origin top-left, y down.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest rectangle with the aspect ratio of a `sourceWidth` x `sourceHeight` picture
// that fits `bounds`, centred in it. Its origin is moved down to a multiple of `alignment`
// relative to the picture's origin (2 for 4:2:0 chroma) and it never leaves `bounds`. A source
// with no area gives an empty rectangle.
PixelRect aspectFitRect(int sourceWidth, int sourceHeight, const PixelRect& bounds, int alignment = 1);

}  // namespace vorna
