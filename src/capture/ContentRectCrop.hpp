#pragma once

#include <optional>

#include "capture/ScreenCaptureStream.hpp"
#include "media/PixelRect.hpp"

namespace vorna {

// The part of a `width` x `height` frame that holds the captured content, from the frame's
// information: nothing (deliver the frame whole) when the status is present and not
// complete, when there is no content rectangle, or when the rectangle, scaled by the scale
// factor (1 when absent), intersected with the frame and made integral, is empty or at most
// one pixel wide or high. Frames are top-down, so the rectangle's y is scale x minY.
std::optional<PixelRect> contentCropRect(const ScreenFrameInfo& info, int width, int height);

// The part `area` of a BGRA frame (inside it), as a frame of its own with the same timestamp.
VideoFrame croppedFrame(const VideoFrame& frame, const PixelRect& area);

}  // namespace vorna
