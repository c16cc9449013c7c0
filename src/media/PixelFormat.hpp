#pragma once

namespace vorna {

// Pixel layouts a `VideoFrame` can hold. Packed RGB formats are full range; YUV formats are
// video (limited) range.
enum class PixelFormat {
  bgra,     // 4 bytes per pixel, B G R A in memory (what X11 screen capture delivers)
  rgba,     // 4 bytes per pixel, R G B A in memory
  rgb24,    // 3 bytes per pixel, R G B
  gray8,    // 1 byte per pixel
  yuv420p,  // planar Y, U, V; chroma halved in both directions (what H.264 encoders take)
  yuv422p,  // planar Y, U, V; chroma halved horizontally
  nv12,     // Y plane, then interleaved U/V plane halved in both directions
  yuyv422,  // packed Y0 U Y1 V (a common camera format)
};

// The colour matrix used between RGB and YUV, and the tag written into encoded streams.
enum class ColorMatrix {
  bt601,  // standard definition; FFmpeg's default when nothing is tagged
  bt709,  // high definition
};

}  // namespace vorna
