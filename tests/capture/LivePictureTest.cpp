// Live pictures no larger than they are drawn: the sizes the canvases tell, the size a picture
// is made at, and the pictures made from screen (BGRA) and camera (YUYV) frames.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>

#include "capture/LivePictureMaker.hpp"
#include "capture/LivePictureSizes.hpp"
#include "media/LiveVideoInput.hpp"

namespace vorna {
namespace {

// The smaller of the two side ratios scales both sides, capped at 1 so that a small picture is
// left as it is. The other side is rounded to the nearest pixel and never falls below one.
TEST(LivePictureSizes, APictureIsFittedIntoItsDrawnSizeAndNeverEnlarged) {
  struct Case {
    const char* what;
    int width, height;
    std::optional<LivePictureSize> limit;
    LivePictureSize expected;
  };
  // Worked through: 1920 x 1080 into 405 x 540 has ratios 0.211 and 0.5, so the width decides and
  // the height becomes 1080 * 405 / 1920 = 227.8, rounded to 228. Turned on its side, the height
  // decides and the width is 303.75, rounded to 304. The sliver would be 0.05 pixels high and is
  // held at 1.
  const Case cases[] = {
      {"no size told", 1920, 1080, std::nullopt, {1920, 1080}},
      {"drawn larger", 640, 360, LivePictureSize{1280, 720}, {640, 360}},
      {"drawn at its size", 640, 360, LivePictureSize{640, 360}, {640, 360}},
      {"width decides", 1920, 1080, LivePictureSize{405, 540}, {405, 228}},
      {"height decides", 1080, 1920, LivePictureSize{405, 540}, {304, 540}},
      {"one side larger", 1920, 1080, LivePictureSize{2000, 540}, {960, 540}},
      {"a sliver keeps a pixel", 4000, 2, LivePictureSize{100, 100}, {100, 1}},
      {"an empty size is none", 1920, 1080, LivePictureSize{0, 0}, {1920, 1080}},
  };
  for (const Case& c : cases) EXPECT_EQ(fittedLivePictureSize(c.width, c.height, c.limit), c.expected) << c.what;
}

// Each drawer has one entry per slot, and the answer is the largest width and the largest height
// taken separately. A slot without entries answers nullopt, which the fitting above takes as no
// limit.
TEST(LivePictureSizes, ASlotTakesTheLargestSizeOfItsDrawersUntilTheyGo) {
  LivePictureSizes sizes;
  // Only the addresses of these two integers matter: they tell the drawers apart, and their equal
  // values play no part.
  const int workspace = 0;
  const int popover = 0;
  EXPECT_EQ(sizes.drawnSize(SourceID::source1), std::nullopt);

  sizes.setDrawnSize(&workspace, SourceID::source1, {405, 228});
  sizes.setDrawnSize(&popover, SourceID::source1, {200, 300});
  sizes.setDrawnSize(&popover, SourceID::source2, {100, 50});
  // The width comes from one drawer and the height from the other, so the result, 405 x 300, is a
  // size neither of them asked for.
  EXPECT_EQ(sizes.drawnSize(SourceID::source1), (LivePictureSize{405, 300}));
  EXPECT_EQ(sizes.drawnSize(SourceID::source2), (LivePictureSize{100, 50}));

  // A second call for the same drawer and slot replaces its entry. If the old 405 x 228 were kept
  // beside the new one, the width below would still be 405 and not 300.
  sizes.setDrawnSize(&workspace, SourceID::source1, {300, 200});  // the window shrank
  EXPECT_EQ(sizes.drawnSize(SourceID::source1), (LivePictureSize{300, 300}));
  // Removing a drawer drops its entries in both slots, so source2, which it alone drew, has no
  // size left.
  sizes.removeDrawer(&popover);
  EXPECT_EQ(sizes.drawnSize(SourceID::source1), (LivePictureSize{300, 200}));
  EXPECT_EQ(sizes.drawnSize(SourceID::source2), std::nullopt);
  // An empty size withdraws the entry. It must not stay as a 0 x 0 limit, so the slot answers
  // nullopt again once its last drawer is gone.
  sizes.setDrawnSize(&workspace, SourceID::source1, {});  // no longer drawn
  EXPECT_EQ(sizes.drawnSize(SourceID::source1), std::nullopt);
}

// A BGRA frame: red on the left half, blue on the right.
VideoFrame splitFrame(int width, int height) {
  VideoFrame frame(PixelFormat::bgra, width, height, 1234);
  for (int y = 0; y < height; ++y) {
    // Rows are found through the stride, which may be longer than width * 4 bytes. On a
    // little-endian machine the word 0xffff0000 lies in memory as the bytes 0, 0, 255, 255: blue,
    // green, red, alpha.
    auto* row = reinterpret_cast<std::uint32_t*>(frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0));
    for (int x = 0; x < width; ++x) row[x] = x < width / 2 ? 0xffff0000U : 0xff0000ffU;
  }
  return frame;
}

TEST(LivePictureMaker, AScreenFrameThatFitsSharesItsPixels) {
  LivePictureMaker maker;
  const VideoFrame frame = splitFrame(320, 180);
  for (const auto& limit : {std::optional<LivePictureSize>(), std::optional(LivePictureSize{320, 180})}) {
    const QImage picture = maker.picture(frame, std::nullopt, limit);
    EXPECT_EQ(picture.size(), QSize(320, 180));
    // Equal addresses prove that the picture uses the frame's own memory. constBits is needed
    // here, since bits() could detach the image and make the copy this line rules out.
    EXPECT_EQ(picture.constBits(), frame.plane(0)) << "no copy";
    EXPECT_EQ(livePictureSourceSize(picture), QSize(320, 180));
  }
}

TEST(LivePictureMaker, ALargerScreenFrameIsScaledDownAndKeepsItsCapturedSize) {
  LivePictureMaker maker;
  const VideoFrame frame = splitFrame(1920, 1080);
  const QImage picture = maker.picture(frame, std::nullopt, LivePictureSize{405, 540});
  ASSERT_EQ(picture.size(), QSize(405, 228));
  EXPECT_EQ(livePictureSourceSize(picture), QSize(1920, 1080));
  // The colours meet at column 202.5 of the 405, so both samples lie far from the blended edge and
  // can be compared exactly.
  EXPECT_EQ(picture.pixel(10, 100), 0xffff0000U);
  EXPECT_EQ(picture.pixel(395, 100), 0xff0000ffU);

  // Only the content area is shown: the right half alone is all blue.
  const QImage area = maker.picture(frame, PixelRect{960, 0, 960, 1080}, LivePictureSize{120, 120});
  // The ratios are 120 / 960 = 0.125 and 120 / 1080 = 0.111; the smaller gives a width of 106.7,
  // rounded to 107.
  ASSERT_EQ(area.size(), QSize(107, 120));
  EXPECT_EQ(livePictureSourceSize(area), QSize(960, 1080));
  // The area starts right at the colour edge, so red in the first column would mean that scaling
  // had read pixels to the left of it.
  EXPECT_EQ(area.pixel(0, 0), 0xff0000ffU);
  EXPECT_EQ(area.pixel(106, 119), 0xff0000ffU);
}

TEST(LivePictureMaker, ACameraFrameIsConvertedAtItsDrawnSizeInItsOwnColours) {
  // Orange-red as a camera delivers it (YUYV, BT.601).
  LiveVideoInput input({.format = "lavfi", .url = "color=c=0xC04020:size=640x360,format=yuyv422", .options = {}});
  LiveVideoRead read = input.read();
  while (read.status == LiveVideoRead::Status::again) read = input.read();
  ASSERT_EQ(read.status, LiveVideoRead::Status::frame);

  LivePictureMaker maker;
  for (const auto& [limit, expected] : {std::pair{std::optional<LivePictureSize>(), QSize(640, 360)},
                                        std::pair{std::optional(LivePictureSize{160, 160}), QSize(160, 90)}}) {
    const QImage picture = maker.picture(read.frame, std::nullopt, limit);
    ASSERT_EQ(picture.size(), expected);
    EXPECT_EQ(livePictureSourceSize(picture), QSize(640, 360));
    const QColor shown = picture.pixelColor(expected.width() / 2, expected.height() / 2);
    // The tolerance covers rounding in the conversion but not a wrong matrix: the same values
    // decoded with BT.709 would give about 204, 74 and 29.
    EXPECT_NEAR(shown.red(), 0xC0, 6);
    EXPECT_NEAR(shown.green(), 0x40, 6);
    EXPECT_NEAR(shown.blue(), 0x20, 6);
  }
}

TEST(LivePictureMaker, HalvingAYuyvFrameAveragesEachTwoByTwoBlock) {
  // Two rows of four pixels (two macropixels, Y0 U Y1 V), plus a fifth row and an odd
  // macropixel column that halving leaves out.
  VideoFrame frame(PixelFormat::yuyv422, 10, 3, 77);
  // Ten pixels are five macropixels. Two neighbours make one in the result, so the fifth, all 9s,
  // has no partner, and the third row, all 255s, has none either. That leaves 4 x 1 pixels.
  frame.setColorMatrix(ColorMatrix::bt601);
  const std::uint8_t rows[3][20] = {
      {10, 100, 20, 200, 30, 110, 40, 210, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9},
      {50, 120, 60, 220, 70, 130, 81, 230, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9},
      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
  };
  for (int y = 0; y < 3; ++y)
    std::memcpy(frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0), rows[y], 20);

  VideoFrame half;
  halveYuyvFrame(frame, half);
  ASSERT_EQ(half.width(), 4);
  ASSERT_EQ(half.height(), 1);
  EXPECT_EQ(half.timestamp(), 77);
  EXPECT_EQ(half.colorMatrix(), ColorMatrix::bt601);
  const std::uint8_t* out = half.plane(0);
  EXPECT_EQ(out[0], 35);   // (10 + 20 + 50 + 60) / 4
  EXPECT_EQ(out[1], 115);  // (100 + 110 + 120 + 130) / 4
  EXPECT_EQ(out[2], 55);   // (30 + 40 + 70 + 81) / 4, rounded
  EXPECT_EQ(out[3], 215);  // (200 + 210 + 220 + 230) / 4
  EXPECT_EQ(out[4], 1);    // the second macropixel's lumas: 1, 9; chromas averaged: 5
  EXPECT_EQ(out[5], 5);
  EXPECT_EQ(out[6], 9);
  EXPECT_EQ(out[7], 5);

  // The target already has the right size, so the second call must write into the same memory and
  // not allocate again.
  const std::uint8_t* kept = half.plane(0);
  halveYuyvFrame(frame, half);
  EXPECT_EQ(half.plane(0), kept) << "the same frame serves again";
}

TEST(LivePictureMaker, ReducingABgraFrameAveragesEachBlockRoundedToNearest) {
  // Noise, so that every block has its own sums; 255s in one corner to reach the largest sums.
  VideoFrame frame(PixelFormat::bgra, 203, 117, 55);
  // A fixed seed gives the same noise on every run. Unsigned overflow wraps by definition, and the
  // top byte is taken because the low bits of such a generator repeat after short periods.
  std::uint32_t noise = 12345;
  for (int y = 0; y < frame.height(); ++y) {
    // The index counts bytes, four to a pixel, so the corner of 255s is 40 pixels wide as well as
    // 40 rows high, room for whole 16 x 16 blocks.
    for (int i = 0; i < frame.width() * 4; ++i) {
      noise = noise * 1664525u + 1013904223u;
      frame.plane(0)[static_cast<std::ptrdiff_t>(y) * frame.stride(0) + i] =
          y < 40 && i < 160 ? 255 : static_cast<std::uint8_t>(noise >> 24);
    }
  }
  struct Case {
    const char* what;
    PixelRect area;
    int factor;
  };
  const Case cases[] = {
      {"halved, a column and a row left over", {0, 0, 203, 117}, 2},
      {"by three", {0, 0, 203, 117}, 3},
      {"by seven inside an area", {5, 9, 180, 100}, 7},
      {"by sixteen, the largest sums", {0, 0, 203, 117}, 16},
  };
  // Both buffers are carried from case to case, so a call must also cope with the size and the
  // sums an earlier factor left behind.
  VideoFrame reduced;
  // Sixteen bits are just enough for the largest factor here: 16 * 16 * 255 = 65280, and 65408
  // with half a block added for rounding, against a maximum of 65535.
  std::vector<std::uint16_t> sums;
  for (const Case& c : cases) {
    reduceBgraFrame(frame, c.area, c.factor, reduced, sums);
    // Integer division drops incomplete blocks: 203 x 117 halved is 101 x 58, and the 180 x 100
    // area by seven is 25 x 14.
    ASSERT_EQ(reduced.width(), c.area.width / c.factor) << c.what;
    ASSERT_EQ(reduced.height(), c.area.height / c.factor) << c.what;
    EXPECT_EQ(reduced.timestamp(), 55) << c.what;
    int wrong = 0;
    for (int y = 0; y < reduced.height(); ++y) {
      for (int x = 0; x < reduced.width(); ++x) {
        for (int ch = 0; ch < 4; ++ch) {
          int sum = 0;
          for (int dy = 0; dy < c.factor; ++dy) {
            for (int dx = 0; dx < c.factor; ++dx) {
              sum += frame.plane(0)[static_cast<std::ptrdiff_t>(c.area.y + y * c.factor + dy) * frame.stride(0) +
                                    (c.area.x + x * c.factor + dx) * 4 + ch];
            }
          }
          const int block = c.factor * c.factor;
          // Adding half a block before dividing rounds to nearest, halves upwards: for a block of
          // 4, a sum of 5 gives 1 and a sum of 6 gives 2.
          const int expected = (sum + block / 2) / block;
          // Mismatches are counted, alpha included, so a broken case reports one number and not a
          // failure for each byte.
          wrong += reduced.plane(0)[static_cast<std::ptrdiff_t>(y) * reduced.stride(0) + x * 4 + ch] != expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

TEST(LivePictureMaker, AReducedScreenPictureShowsWhatSmoothScalingAloneShows) {
  // A busy picture: the moving test pattern, with its fine lines and text.
  LiveVideoInput input({.format = "lavfi", .url = "testsrc2=size=1920x1080,format=bgra", .options = {}});
  LiveVideoRead read = input.read();
  while (read.status == LiveVideoRead::Status::again) read = input.read();
  ASSERT_EQ(read.status, LiveVideoRead::Status::frame);
  ASSERT_EQ(read.frame.format(), PixelFormat::bgra);

  LivePictureMaker maker;
  for (const LivePictureSize limit :
       {LivePictureSize{405, 540}, LivePictureSize{960, 540}, LivePictureSize{200, 200}}) {
    const QImage picture = maker.picture(read.frame, std::nullopt, limit);
    // The inner image only borrows the frame's pixels, while scaled() returns an image of its own.
    // Taking the picture's size and ignoring the aspect ratio makes both comparable pixel by
    // pixel.
    const QImage direct =
        QImage(read.frame.plane(0), read.frame.width(), read.frame.height(), read.frame.stride(0), QImage::Format_RGB32)
            .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_EQ(picture.size(), direct.size());
    std::int64_t difference = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb a = picture.pixel(x, y);
        const QRgb b = direct.pixel(x, y);
        difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
      }
    }
    // The same picture; only the hard edges of the bars may fall a fraction of a pixel apart
    // (the few source columns a whole-factor reduction leaves over are under one shown pixel).
    const double mean = static_cast<double>(difference) / (3.0 * picture.width() * picture.height());
    // The mean is per colour channel on the 0 to 255 scale, so a few strongly differing edge
    // pixels pass while a shift of the whole picture does not.
    EXPECT_LT(mean, 3.0) << limit.width << " x " << limit.height;
  }
}

TEST(LivePictureMaker, EmptyFramesGiveNoPicture) {
  LivePictureMaker maker;
  EXPECT_TRUE(maker.picture(VideoFrame(), std::nullopt, std::nullopt).isNull());
  // The frame itself has pixels here; the area of zero width alone makes the result null.
  EXPECT_TRUE(maker.picture(splitFrame(8, 8), PixelRect{0, 0, 0, 8}, std::nullopt).isNull());
}

TEST(LivePictureMaker, TheCapturedSizeIsReadOnlyFromAWellFormedText) {
  QImage picture(40, 30, QImage::Format_RGB32);
  EXPECT_EQ(livePictureSourceSize(picture), QSize(40, 30));
  // Each text breaks one rule: no text, no separator, a side that is not a number, a missing side,
  // a zero, a negative. The picture's own 40 x 30 is then the answer.
  for (const char* text : {"", "1920", "ax1080", "1920x", "0x1080", "-4x3"}) {
    picture.setText(LivePictureMaker::kSourceSizeKey, text);
    EXPECT_EQ(livePictureSourceSize(picture), QSize(40, 30)) << text;
  }
  picture.setText(LivePictureMaker::kSourceSizeKey, "1920x1080");
  EXPECT_EQ(livePictureSourceSize(picture), QSize(1920, 1080));
}

}  // namespace
}  // namespace vorna
