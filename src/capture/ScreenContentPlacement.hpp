#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "media/VideoFrame.hpp"

namespace vorna {

// The order of the colour bytes of a captured 32-bit pixel in memory; the fourth byte is
// padding or alpha and is ignored (captured content is opaque).
enum class CapturedPixelOrder { bgrx, rgbx };

// Copies (or, when it does not fit, scales down with aspect fit) the captured picture into
// the top-left corner of the BGRA `frame`, makes it opaque and paints the rest black. Returns
// the pixel size the content took.
std::pair<int, int> placeScreenContent(const std::uint8_t* source, int width, int height, std::size_t sourceStride,
                                       CapturedPixelOrder order, VideoFrame& frame);

// What a screen stream says when its source goes away. A hidden window (minimised, or
// unmapped while a window manager restarts) may be shown again under the same id.
inline constexpr const char* kScreenWindowClosedText = "The window was closed.";
inline constexpr const char* kScreenWindowHiddenText = "The window was hidden.";
inline constexpr const char* kScreenDisplayUnavailableText = "The display is no longer available.";
// A shared source whose stream runs but never brings a picture (a Wayland desktop's). A
// desktop sends a window's picture only when it paints the window, and GNOME paints none that
// other windows cover: the stream waits on, and this says what brings the picture.
inline constexpr const char* kScreenDisplaySentNoPictureText = "The desktop sent no picture of the display.";
inline constexpr const char* kScreenWindowSentNoPictureText =
    "The desktop sent no picture of the window. Bring the window to the front.";

}  // namespace vorna
