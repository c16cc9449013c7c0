#pragma once

#include <cstdint>

namespace vorna::x11 {

// Draws a cursor image (premultiplied ARGB, one 32-bit value per pixel, as XFixes delivers it)
// with its top-left corner at (`left`, `top`) over an opaque picture of 32-bit pixels
// (B G R X in memory) of `width` x `height` whose rows are `stride` bytes apart. Parts of the
// cursor outside the picture are left out.
void blendCursor(std::uint8_t* picture, int width, int height, int stride, const std::uint32_t* cursor, int cursorWidth,
                 int cursorHeight, int left, int top);

}  // namespace vorna::x11
