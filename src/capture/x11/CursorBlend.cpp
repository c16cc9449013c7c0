/*
 * Clips the cursor's rectangle to the picture and mixes the remaining cursor pixels into it in
 * place.
 */
#include "capture/x11/CursorBlend.hpp"

#include <algorithm>

namespace vorna::x11 {

void blendCursor(std::uint8_t* picture, int width, int height, int stride, const std::uint32_t* cursor, int cursorWidth,
                 int cursorHeight, int left, int top) {
  // A 16 wide cursor at `left` = -4 gives x0 = 0 and x1 = 12, so its columns 4 to 15 are drawn.
  // Without any overlap a range is empty and no pixel is touched.
  const int y0 = std::max(0, top);
  const int y1 = std::min(height, top + cursorHeight);
  const int x0 = std::max(0, left);
  const int x1 = std::min(width, left + cursorWidth);
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row = picture + static_cast<std::ptrdiff_t>(y) * stride;
    const std::uint32_t* source = cursor + static_cast<std::ptrdiff_t>(y - top) * cursorWidth;
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t argb = source[x - left];
      const std::uint32_t alpha = argb >> 24;
      if (alpha == 0) continue;
      std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
      const std::uint32_t inverse = 255 - alpha;
      // Premultiplied "over": result = source + destination x (1 - alpha).
      // A channel above its alpha (not truly premultiplied) saturates instead of wrapping.
      for (int c = 0; c < 3; ++c) {
        // Adding 127 rounds to nearest: 64 at alpha 128 over 200 gives 64 + 25527 / 255 = 164.
        const std::uint32_t value = ((argb >> (8 * c)) & 0xff) + (p[c] * inverse + 127) / 255;
        p[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255));
      }
    }
  }
}

}  // namespace vorna::x11
