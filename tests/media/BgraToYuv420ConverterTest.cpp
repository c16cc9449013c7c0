#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "media/BgraToYuv420Converter.hpp"
#include "media/MediaError.hpp"
#include "media/Scaler.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {
namespace {

// Pictures that stress the conversion: noise (every rounding shows), hard edges of saturated
// colours on a dark ground (what a drawn export frame has at a slot's border) and smooth ramps.
using Painter = void (*)(int x, int y, std::mt19937& random, std::uint8_t* bgr);

const struct PictureCase {
  const char* what;
  Painter paint;
} kPictures[] = {
    {"noise",
     [](int, int, std::mt19937& random, std::uint8_t* bgr) {
       for (int c = 0; c < 3; ++c) bgr[c] = static_cast<std::uint8_t>(random());
     }},
    {"saturated blocks",
     [](int x, int y, std::mt19937&, std::uint8_t* bgr) {
       const int block = (x / 7 + y / 5) % 4;
       bgr[0] = block == 1 ? 255 : 8;
       bgr[1] = block == 2 ? 255 : 8;
       bgr[2] = block == 3 ? 255 : 8;
     }},
    {"ramps",
     [](int x, int y, std::mt19937&, std::uint8_t* bgr) {
       bgr[0] = static_cast<std::uint8_t>(x * 3);
       bgr[1] = static_cast<std::uint8_t>(y * 5);
       bgr[2] = static_cast<std::uint8_t>(x + y);
     }},
};

VideoFrame picture(const PictureCase& c, int width, int height) {
  std::mt19937 random(7);
  VideoFrame frame(PixelFormat::bgra, width, height, 4567);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0);
    for (int x = 0; x < width; ++x) {
      c.paint(x, y, random, row + 4 * x);
      row[4 * x + 3] = 255;
    }
  }
  return frame;
}

// The largest difference of any sample of the three planes.
int largestDifference(const VideoFrame& a, const VideoFrame& b) {
  int largest = 0;
  for (int p = 0; p < 3; ++p) {
    const int w = p == 0 ? a.width() : a.width() / 2;
    const int h = p == 0 ? a.height() : a.height() / 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        largest = std::max(largest, std::abs(a.plane(p)[y * a.stride(p) + x] - b.plane(p)[y * b.stride(p) + x]));
  }
  return largest;
}

TEST(BgraToYuv420Converter, MatchesTheScalerWithinOnePerSample) {
  for (const ColorMatrix matrix : {ColorMatrix::bt709, ColorMatrix::bt601}) {
    for (const PictureCase& c : kPictures) {
      for (const auto& [width, height] :
           {std::pair{64, 48}, std::pair{1080, 1920}, std::pair{2, 8}, std::pair{38, 10}}) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(width) + "x" + std::to_string(height) +
                     (matrix == ColorMatrix::bt709 ? " bt709" : " bt601"));
        const VideoFrame source = picture(c, width, height);
        ScalerSettings settings;
        settings.format = PixelFormat::yuv420p;
        settings.width = width;
        settings.height = height;
        settings.fit = ScaleFit::stretch;
        settings.matrix = matrix;
        Scaler scaler(settings);
        const VideoFrame expected = scaler.convert(source);

        VideoFrame converted(PixelFormat::yuv420p, width, height);
        BgraToYuv420Converter converter(matrix);
        converter.convert(source, converted);
        EXPECT_LE(largestDifference(converted, expected), 1);
        EXPECT_EQ(converted.timestamp(), 4567);
        EXPECT_EQ(converted.colorMatrix(), matrix);
      }
    }
  }
}

// Converted where it lies, a canvas becomes the very samples a conversion into a frame of its
// own gives, and the frame it returns shares the canvas's pixels: no second buffer is made.
TEST(BgraToYuv420Converter, ConvertsInPlaceIntoTheSamplesOfASeparateConversion) {
  for (const PictureCase& c : kPictures) {
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{1080, 1920}, std::pair{38, 10}}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(width) + "x" + std::to_string(height));
      BgraToYuv420Converter converter(ColorMatrix::bt709);
      VideoFrame expected(PixelFormat::yuv420p, width, height);
      converter.convert(picture(c, width, height), expected);

      VideoFrame canvas = picture(c, width, height);
      ASSERT_TRUE(BgraToYuv420Converter::supportsInPlace(canvas));
      const VideoFrame converted = converter.convertInPlace(canvas);
      EXPECT_EQ(converted.format(), PixelFormat::yuv420p);
      EXPECT_EQ(largestDifference(converted, expected), 0);
      EXPECT_EQ(converted.timestamp(), 4567);
      EXPECT_EQ(converted.colorMatrix(), ColorMatrix::bt709);
      EXPECT_TRUE(canvas.isShared());
      EXPECT_GE(converted.plane(0), canvas.plane(0));
      EXPECT_LT(converted.plane(2) + (height / 2 - 1) * converted.stride(2),
                canvas.plane(0) + static_cast<std::ptrdiff_t>(height) * canvas.stride(0));
    }
  }
  // Rows too short to hold a row of luma and one of chroma side by side.
  VideoFrame narrow(PixelFormat::bgra, 8, 8);
  EXPECT_FALSE(BgraToYuv420Converter::supportsInPlace(narrow));
  EXPECT_THROW(BgraToYuv420Converter(ColorMatrix::bt709).convertInPlace(narrow), MediaError);
}

// Rows handed over one at a time through a single row of memory, as a picture drawn a band at
// a time hands them: each row is asked for once, in order, and the samples are those of the
// whole picture's conversion.
TEST(BgraToYuv420Converter, ConvertsRowsHandedOverOneAtATimeIntoTheSamplesOfTheWholePicture) {
  for (const PictureCase& c : kPictures) {
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{1080, 1920}, std::pair{38, 10}}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(width) + "x" + std::to_string(height));
      const VideoFrame source = picture(c, width, height);
      BgraToYuv420Converter converter(ColorMatrix::bt709);
      VideoFrame expected(PixelFormat::yuv420p, width, height);
      converter.convert(source, expected);

      std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
      std::vector<int> asked;
      VideoFrame converted(PixelFormat::yuv420p, width, height);
      converter.convertRows(converted, [&](int y) {
        asked.push_back(y);
        const std::uint8_t* from = source.plane(0) + static_cast<std::ptrdiff_t>(y) * source.stride(0);
        std::copy(from, from + row.size(), row.begin());
        return row.data();
      });
      EXPECT_EQ(largestDifference(converted, expected), 0);
      EXPECT_EQ(converted.colorMatrix(), ColorMatrix::bt709);
      std::vector<int> inOrder(static_cast<std::size_t>(height));
      for (int y = 0; y < height; ++y) inOrder[static_cast<std::size_t>(y)] = y;
      EXPECT_EQ(asked, inOrder);
    }
  }
  VideoFrame odd(PixelFormat::yuv420p, 8, 9);
  EXPECT_THROW(BgraToYuv420Converter(ColorMatrix::bt709).convertRows(odd, [](int) { return nullptr; }), MediaError);
}

TEST(BgraToYuv420Converter, TakesEvenSizedBgraOnlyAndRefusesFramesThatDoNotFit) {
  EXPECT_TRUE(BgraToYuv420Converter::supports(PixelFormat::bgra, PixelFormat::yuv420p, 1080, 1920));
  EXPECT_FALSE(BgraToYuv420Converter::supports(PixelFormat::bgra, PixelFormat::yuv420p, 1081, 1920));
  EXPECT_FALSE(BgraToYuv420Converter::supports(PixelFormat::bgra, PixelFormat::yuv420p, 1080, 1919));
  EXPECT_FALSE(BgraToYuv420Converter::supports(PixelFormat::rgba, PixelFormat::yuv420p, 1080, 1920));
  EXPECT_FALSE(BgraToYuv420Converter::supports(PixelFormat::bgra, PixelFormat::nv12, 1080, 1920));
  EXPECT_FALSE(BgraToYuv420Converter::supports(PixelFormat::bgra, PixelFormat::yuv420p, 0, 0));
  // Fewer than 8 rows: libswscale filters its few chroma rows otherwise.
  EXPECT_FALSE(BgraToYuv420Converter::supports(PixelFormat::bgra, PixelFormat::yuv420p, 64, 6));

  BgraToYuv420Converter converter(ColorMatrix::bt709);
  const VideoFrame source(PixelFormat::bgra, 8, 10);
  VideoFrame smaller(PixelFormat::yuv420p, 8, 8);
  EXPECT_THROW(converter.convert(source, smaller), MediaError);
  VideoFrame odd(PixelFormat::yuv420p, 7, 9);
  EXPECT_THROW(converter.convert(VideoFrame(PixelFormat::bgra, 7, 9), odd), MediaError);
}

}  // namespace
}  // namespace vorna
