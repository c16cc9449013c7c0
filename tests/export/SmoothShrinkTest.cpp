#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "export/SmoothShrink.hpp"

namespace vorna {
namespace {

QImage opaquePattern(QSize size, unsigned seed) {
  QImage image(size, QImage::Format_RGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) row[x] = 0xff000000u | (random() & 0xffffff);
  }
  return image;
}

QImage byQImage(const QImage& source, QSize size) {
  return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Many sizes and reductions, from a little over 2 to 40 times: QImage's bytes every time.
TEST(SmoothShrink, GivesQImagesBytesForManyReductions) {
  std::mt19937 random(5);
  const auto whole = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int shrunk = 0;
  for (int i = 0; i < 150; ++i) {
    const QSize sourceSize(whole(5, 1100), whole(5, 700));
    const QSize size(whole(1, (sourceSize.width() - 1) / 2), whole(1, (sourceSize.height() - 1) / 2));
    const QImage source = opaquePattern(sourceSize, static_cast<unsigned>(i));
    const QImage ours = shrinkOpaqueSmoothly(source, size);
    if (ours.isNull()) continue;  // it would read past the last pixel: left to QImage
    ++shrunk;
    ASSERT_EQ(ours, byQImage(source, size))
        << sourceSize.width() << "x" << sourceSize.height() << " to " << size.width() << "x" << size.height();
    ASSERT_EQ(ours.format(), QImage::Format_ARGB32_Premultiplied);
  }
  EXPECT_GT(shrunk, 120);
}

// A decoded picture as the readers hand it out: rows longer than the picture, whose padding
// area sampling may reach into.
TEST(SmoothShrink, ReadsPaddedRowsAsQImageDoes) {
  const int width = 1080;
  const int height = 608;
  const int stride = 1088 * 4;
  std::vector<uchar> bytes(static_cast<std::size_t>(stride) * height);
  std::mt19937 random(9);
  for (auto& b : bytes) b = static_cast<uchar>(random());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bytes[static_cast<std::size_t>(y) * stride + 4 * x + 3] = 0xff;
  const QImage source(bytes.data(), width, height, stride, QImage::Format_RGB32);
  for (const QSize size : {QSize(370, 209), QSize(150, 90), QSize(539, 303)}) {
    const QImage ours = shrinkOpaqueSmoothly(source, size);
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours, byQImage(source, size)) << size.width() << "x" << size.height();
  }
}

// What it does not repeat it leaves to QImage.
TEST(SmoothShrink, LeavesOtherCasesToQImage) {
  const QImage source = opaquePattern(QSize(100, 80), 3);
  EXPECT_TRUE(shrinkOpaqueSmoothly(source, QSize(50, 30)).isNull());  // half, not less
  EXPECT_TRUE(shrinkOpaqueSmoothly(source, QSize(40, 40)).isNull());
  EXPECT_TRUE(shrinkOpaqueSmoothly(source, QSize(0, 10)).isNull());
  EXPECT_TRUE(
      shrinkOpaqueSmoothly(source.convertToFormat(QImage::Format_ARGB32_Premultiplied), QSize(20, 20)).isNull());
  EXPECT_FALSE(shrinkOpaqueSmoothly(source, QSize(20, 20)).isNull());
}

}  // namespace
}  // namespace vorna
