#pragma once

#include <QImage>
#include <cstddef>
#include <optional>

#include "media/PixelRect.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// A picture over a BGRA frame's own pixels (no copy), of `area` (the whole frame when none);
// the frame's buffer stays held until the last copy of the picture is released, on whichever
// thread that happens. BGRA in memory is Qt's 0xffRRGGBB on a little-endian machine.
inline QImage frameImage(VideoFrame frame, const std::optional<PixelRect>& area = std::nullopt) {
  const PixelRect shown = area.value_or(PixelRect{0, 0, frame.width(), frame.height()});
  auto* held = new VideoFrame(std::move(frame));
  const std::uint8_t* first = held->plane(0) + static_cast<std::ptrdiff_t>(shown.y) * held->stride(0) + shown.x * 4;
  return QImage(
      first, shown.width, shown.height, held->stride(0), QImage::Format_RGB32,
      [](void* info) { delete static_cast<VideoFrame*>(info); }, held);
}

}  // namespace vorna
