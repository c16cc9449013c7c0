/*
 * Fills a whole BGRA frame row by row from a captured picture, taking each output pixel from one
 * source pixel without blending and passing it through a single conversion that forces its alpha
 * to opaque.
 */
#include "capture/ScreenContentPlacement.hpp"

#include <algorithm>

namespace vorna {

namespace {

std::uint32_t opaqueBgra(std::uint32_t pixel, CapturedPixelOrder order) {
  if (order == CapturedPixelOrder::bgrx) return pixel | 0xff000000U;
  // Swaps the lowest and third bytes and leaves green in place: 0x00112233 becomes 0xff332211.
  return ((pixel & 0xffU) << 16) | (pixel & 0xff00U) | ((pixel >> 16) & 0xffU) | 0xff000000U;
}

}  // namespace

std::pair<int, int> placeScreenContent(const std::uint8_t* source, int width, int height, std::size_t sourceStride,
                                       CapturedPixelOrder order, VideoFrame& frame) {
  const int frameWidth = frame.width();
  const int frameHeight = frame.height();
  int placedWidth = width;
  int placedHeight = height;
  if (width > frameWidth || height > frameHeight) {
    const double factor = std::min(static_cast<double>(frameWidth) / width, static_cast<double>(frameHeight) / height);
    // Truncation can reach zero for very thin content: 4000 x 1 in a 1000 x 1000 frame gives a
    // height of 0.25, raised to 1 here. The upper bound keeps the writes inside the row.
    placedWidth = std::clamp(static_cast<int>(width * factor), 1, frameWidth);
    placedHeight = std::clamp(static_cast<int>(height * factor), 1, frameHeight);
  }
  std::uint8_t* out = frame.plane(0);
  const int stride = frame.stride(0);
  for (int y = 0; y < frameHeight; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * stride);
    if (y >= placedHeight) {
      std::fill(row, row + frameWidth, 0xff000000U);
      continue;
    }
    // The product is taken in 64 bits so it cannot overflow. As y stays below placedHeight, the
    // result stays below height: 1000 rows placed in 500 map row 499 to 998.
    const int sourceY =
        placedHeight == height ? y : static_cast<int>(static_cast<std::int64_t>(y) * height / placedHeight);
    const auto* in = reinterpret_cast<const std::uint32_t*>(source + sourceY * sourceStride);
    if (placedWidth == width) {
      for (int x = 0; x < placedWidth; ++x) row[x] = opaqueBgra(in[x], order);
    } else {
      for (int x = 0; x < placedWidth; ++x) {
        row[x] = opaqueBgra(in[static_cast<std::int64_t>(x) * width / placedWidth], order);
      }
    }
    std::fill(row + placedWidth, row + frameWidth, 0xff000000U);
  }
  return {placedWidth, placedHeight};
}

}  // namespace vorna
