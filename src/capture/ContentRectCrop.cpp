/*
 * Works out which whole pixels of a captured frame hold its content, and copies such an area row
 * by row into a frame of its own.
 */
#include "capture/ContentRectCrop.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorna {

std::optional<PixelRect> contentCropRect(const ScreenFrameInfo& info, int width, int height) {
  if (info.status && *info.status != ScreenFrameStatus::complete) return std::nullopt;
  if (!info.contentRect) return std::nullopt;
  const Rect rect = info.contentRect->standardized();
  const double scale = info.scaleFactor.value_or(1.0);

  // Intersect with the frame, then take the smallest whole-pixel rectangle that holds it.
  const double minX = std::max(0.0, scale * rect.minX());
  const double minY = std::max(0.0, scale * rect.minY());
  const double maxX = std::min(static_cast<double>(width), scale * rect.maxX());
  const double maxY = std::min(static_cast<double>(height), scale * rect.maxY());
  if (!(maxX > minX) || !(maxY > minY)) return std::nullopt;
  const int x0 = static_cast<int>(std::floor(minX));
  const int y0 = static_cast<int>(std::floor(minY));
  // Rounding outwards keeps partly covered pixels: 10.4 to 20.2 becomes 10 to 21, so 11 wide. The
  // far ends were clamped to the whole-number frame size, so rounding up cannot pass its edge.
  const int x1 = static_cast<int>(std::ceil(maxX));
  const int y1 = static_cast<int>(std::ceil(maxY));
  const PixelRect crop{x0, y0, x1 - x0, y1 - y0};
  if (crop.width <= 1 || crop.height <= 1) return std::nullopt;
  return crop;
}

VideoFrame croppedFrame(const VideoFrame& frame, const PixelRect& area) {
  VideoFrame copy(PixelFormat::bgra, area.width, area.height, frame.timestamp());
  for (int y = 0; y < area.height; ++y) {
    // The two frames can have different strides, so each row is located by its own frame's stride
    // and copied alone. The cast keeps the row offset from being computed in int.
    const std::uint8_t* from = frame.plane(0) + static_cast<std::ptrdiff_t>(area.y + y) * frame.stride(0) + area.x * 4;
    std::memcpy(copy.plane(0) + static_cast<std::ptrdiff_t>(y) * copy.stride(0), from,
                static_cast<std::size_t>(area.width) * 4);
  }
  return copy;
}

}  // namespace vorna
