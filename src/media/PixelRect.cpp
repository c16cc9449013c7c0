/*
 * Computes the scaled, centred place of a picture in whole pixels: 1920x1080 in bounds of 640x482
 * at the origin gives 640x360 at y 61, or y 60 with an alignment of 2.
 */
#include "media/PixelRect.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

PixelRect aspectFitRect(int sourceWidth, int sourceHeight, const PixelRect& bounds, int alignment) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || bounds.empty()) return PixelRect{bounds.x, bounds.y, 0, 0};
  const double scale =
      std::min(static_cast<double>(bounds.width) / sourceWidth, static_cast<double>(bounds.height) / sourceHeight);
  // The lower limit keeps thin pictures visible: 1000x1 in 100x100 scales by 0.1, and its height
  // of 0.1 would round to 0.
  const int width = std::clamp(static_cast<int>(std::lround(sourceWidth * scale)), 1, bounds.width);
  const int height = std::clamp(static_cast<int>(std::lround(sourceHeight * scale)), 1, bounds.height);
  const int step = std::max(1, alignment);
  auto alignDown = [step](int value) { return value / step * step; };
  // Aligning moves the origin up and left only, and only while it stays inside `bounds`.
  int x = bounds.x + (bounds.width - width) / 2;
  int y = bounds.y + (bounds.height - height) / 2;
  // With `bounds.x` 3 and no free margin, aligning to 2 gives 2, and the maximum brings back 3.
  x = std::max(bounds.x, alignDown(x));
  y = std::max(bounds.y, alignDown(y));
  return PixelRect{x, y, width, height};
}

}  // namespace vorna
