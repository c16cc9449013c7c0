#pragma once

// A BT.709-tagged H.264 file in two saturated colours, for tests that check that decoded
// pictures come back in the colours they were recorded in. Header-only: it writes through
// Vorna's own media library, which only the tests that read media link.

#include <cstdint>
#include <filesystem>

#include "media/Scaler.hpp"
#include "media/VideoFileWriter.hpp"

namespace vorna::test {

struct Rgb {
  int r;
  int g;
  int b;
};

// Saturated colours: BT.601 and BT.709 read them 15 to 25 levels apart.
inline constexpr Rgb kTwoColourLeft{230, 120, 20};
inline constexpr Rgb kTwoColourRight{30, 200, 60};

// `frames` frames at 30 fps of 64 x 48 pixels, the left half kTwoColourLeft, the right half
// kTwoColourRight, encoded almost losslessly and tagged BT.709.
inline void writeTwoColourVideo(const std::filesystem::path& path, int frames) {
  constexpr int kWidth = 64;
  constexpr int kHeight = 48;
  VideoFrame bgra(PixelFormat::bgra, kWidth, kHeight, 0);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = bgra.plane(0) + static_cast<std::ptrdiff_t>(y) * bgra.stride(0);
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = x < kWidth / 2 ? kTwoColourLeft : kTwoColourRight;
      row[x * 4] = static_cast<std::uint8_t>(c.b);
      row[x * 4 + 1] = static_cast<std::uint8_t>(c.g);
      row[x * 4 + 2] = static_cast<std::uint8_t>(c.r);
      row[x * 4 + 3] = 255;
    }
  }
  ScalerSettings toYuv;
  toYuv.width = kWidth;
  toYuv.height = kHeight;
  toYuv.fit = ScaleFit::stretch;
  toYuv.matrix = ColorMatrix::bt709;
  Scaler scaler(toYuv);
  VideoEncoderSettings encoder;
  encoder.width = kWidth;
  encoder.height = kHeight;
  encoder.preset = "ultrafast";
  encoder.crf = 1;
  encoder.colorTags = ColorMatrix::bt709;
  VideoFileWriter writer(MuxerSettings{path, "mp4", false, false}, encoder);
  for (int i = 0; i < frames; ++i) writer.write(scaler.convert(bgra), i * 33'333);
  writer.finish();
}

}  // namespace vorna::test
