/*
 * Checks how video frames are laid out, blacked out and shared, and how a scaler turns BGRA
 * pictures into yuv420p frames of a set size. The helpers make a source of one colour and the
 * output settings, and the tests then read back single luma samples. That is enough because such a
 * picture is flat away from its bars: in video range white reads 235 and black 16, so one sample
 * tells whether it lies in the picture or in a bar.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "media/MediaError.hpp"
#include "media/Scaler.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {
namespace {

// The timestamp is fixed at 1234, which the same-size test expects to find on the converted frame.
// Rows are reached through the stride, as they may be longer than width * 4 bytes.
VideoFrame solidBgra(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  VideoFrame frame(PixelFormat::bgra, width, height, 1234);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0);
    for (int x = 0; x < width; ++x) {
      row[x * 4] = b;
      row[x * 4 + 1] = g;
      row[x * 4 + 2] = r;
      row[x * 4 + 3] = 255;
    }
  }
  return frame;
}

ScalerSettings yuvOutput(int width, int height) {
  ScalerSettings settings;
  settings.format = PixelFormat::yuv420p;
  settings.width = width;
  settings.height = height;
  return settings;
}

int luma(const VideoFrame& f, int x, int y) { return f.plane(0)[y * f.stride(0) + x]; }

TEST(VideoFrame, RowsAreAlignedAndBlackIsFormatSpecific) {
  VideoFrame yuv(PixelFormat::yuv420p, 33, 17);
  EXPECT_EQ(yuv.planeCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(yuv.stride(i) % 64, 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(yuv.plane(i)) % 32, 0u) << i;
  }
  yuv.fillBlack();
  // The last pixel of the 33 x 17 frame. Its chroma planes round up to 17 x 9, so (16, 8) below is
  // their last sample too.
  EXPECT_EQ(luma(yuv, 32, 16), 16);
  EXPECT_EQ(yuv.plane(1)[8 * yuv.stride(1) + 16], 128);

  VideoFrame bgra(PixelFormat::bgra, 3, 2);
  bgra.fillBlack();
  // Row 1, byte 8: at four bytes a pixel, the third and last pixel of the last row.
  const std::uint8_t* p = bgra.plane(0) + bgra.stride(0) + 8;
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 255);  // opaque

  const VideoFrame empty(PixelFormat::bgra, 1, 0);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.plane(0), nullptr);
}

TEST(VideoFrame, CopiesSharePixels) {
  VideoFrame a(PixelFormat::gray8, 4, 4);
  EXPECT_FALSE(a.isShared());
  VideoFrame b = a;
  EXPECT_TRUE(a.isShared());
  EXPECT_EQ(a.plane(0), b.plane(0));
}

TEST(Scaler, ConvertsASameSizeFrameWithoutBars) {
  Scaler scaler(yuvOutput(64, 48));
  const VideoFrame out = scaler.convert(solidBgra(64, 48, 255, 255, 255));
  EXPECT_EQ(out.timestamp(), 1234);
  EXPECT_EQ(out.width(), 64);
  EXPECT_EQ(out.height(), 48);
  EXPECT_EQ(luma(out, 0, 0), 235);  // white, video range
  EXPECT_EQ(luma(out, 63, 47), 235);
}

TEST(Scaler, FitsAnotherAspectWithBlackBars) {
  Scaler scaler(yuvOutput(64, 48));
  // Half as wide: drawn 32 wide in the middle, bars of 16 on each side.
  const VideoFrame out = scaler.convert(solidBgra(16, 24, 255, 255, 255));
  // The picture covers columns 16 to 47, so 4 and 59 lie in the bars, 20 and 44 in the picture.
  EXPECT_EQ(luma(out, 4, 24), 16);
  EXPECT_EQ(luma(out, 59, 24), 16);
  EXPECT_EQ(luma(out, 20, 24), 235);
  EXPECT_EQ(luma(out, 44, 0), 235);
  // Chroma is halved both ways, so sample (2, 12) belongs to the bar pixel (4, 24) checked above.
  EXPECT_EQ(out.plane(1)[12 * out.stride(1) + 2], 128);  // bar chroma neutral
}

TEST(Scaler, KeepsThePictureInsideItsContentArea) {
  // A 33 x 17 picture inside a 34 x 18 frame: the extra column and row stay black.
  ScalerSettings settings = yuvOutput(34, 18);
  settings.contentArea = PixelRect{0, 0, 33, 17};
  Scaler scaler(settings);
  const VideoFrame out = scaler.convert(solidBgra(33, 17, 255, 255, 255));
  EXPECT_EQ(luma(out, 32, 16), 235);
  EXPECT_EQ(luma(out, 33, 5), 16);
  EXPECT_EQ(luma(out, 5, 17), 16);
}

TEST(Scaler, UsesTheBt709MatrixForRgbToYuv) {
  // Pure red: BT.709 gives Y = 16 + 219 * 0.2126 = 63; BT.601 would give 81.
  Scaler hd(yuvOutput(16, 16));
  EXPECT_NEAR(luma(hd.convert(solidBgra(16, 16, 0, 0, 255)), 8, 8), 63, 1);
  ScalerSettings sdSettings = yuvOutput(16, 16);
  sdSettings.matrix = ColorMatrix::bt601;
  Scaler sd(sdSettings);
  EXPECT_NEAR(luma(sd.convert(solidBgra(16, 16, 0, 0, 255)), 8, 8), 81, 1);
}

// A 1 x 0 source has no aspect to fit, yet the result must have its full size and the source's
// timestamp.
TEST(Scaler, AFrameWithNoAreaGivesBlack) {
  Scaler scaler(yuvOutput(2, 2));
  const VideoFrame out = scaler.convert(VideoFrame(PixelFormat::bgra, 1, 0, 7));
  EXPECT_EQ(out.timestamp(), 7);
  EXPECT_EQ(luma(out, 1, 1), 16);
}

// Both results are held at once: had the second conversion reused the first one's buffer, white
// would read 16.
TEST(Scaler, DoesNotOverwriteAnOutputSomeoneStillHolds) {
  Scaler scaler(yuvOutput(16, 16));
  const VideoFrame white = scaler.convert(solidBgra(16, 16, 255, 255, 255));
  const VideoFrame black = scaler.convert(solidBgra(16, 16, 0, 0, 0));
  EXPECT_EQ(luma(white, 8, 8), 235);
  EXPECT_EQ(luma(black, 8, 8), 16);
}

TEST(Scaler, RefusesAnOutputWithoutArea) { EXPECT_THROW(Scaler(yuvOutput(0, 16)), MediaError); }

}  // namespace
}  // namespace vorna
