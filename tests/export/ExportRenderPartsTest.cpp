/*
 * Checks the pieces an export is built from without rendering a video: encoder settings and
 * presentation times, hidden temporary names, and the blur. The blur is tested first by
 * properties, such as an even picture staying even and a step turning into a symmetric ramp. It is
 * then compared pixel for pixel with a slow reference that applies the box passes one by one.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <cstdint>
#include <regex>
#include <vector>

#include "export/ExportBlur.hpp"
#include "export/ExportTemporaryFile.hpp"
#include "export/ExportTestSupport.hpp"
#include "export/ExportVideoSettings.hpp"

namespace vorna {
namespace {

TEST(ExportVideoSettings, BitRateAndKeyFrameIntervalFollowPresetAndFrameRate) {
  struct Case {
    ExportPreset preset;
    std::int64_t fps;
    std::int64_t bitRate;
    int keyFrameInterval;
  };
  // The key frame interval is half the frame rate, rounded down but at least 1: 31 gives 15, 3
  // gives 1 and 0 gives 1. The bit rate steps up above 30 fps, so for socialReady 30 stays at 8
  // million while 31 takes 12 million.
  const Case cases[] = {
      {ExportPreset::socialReady, 30, 8'000'000, 15}, {ExportPreset::socialReady, 31, 12'000'000, 15},
      {ExportPreset::proQuality, 24, 16'000'000, 12}, {ExportPreset::proQuality, 60, 24'000'000, 30},
      {ExportPreset::maxQuality, 30, 45'000'000, 15}, {ExportPreset::maxQuality, 60, 68'000'000, 30},
      {ExportPreset::socialReady, 4, 8'000'000, 2},   {ExportPreset::socialReady, 3, 8'000'000, 1},
      {ExportPreset::socialReady, 0, 8'000'000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    ExportSettings settings;
    settings.preset = c.preset;
    settings.framesPerSecond = c.fps;
    const VideoEncoderSettings s = exportVideoEncoderSettings(settings);
    EXPECT_EQ(s.averageBitRate, c.bitRate);
    EXPECT_EQ(s.keyFrameInterval, c.keyFrameInterval);
    // A frame rate of 0 is raised to 1 before it reaches the encoder.
    EXPECT_EQ(s.nominalFrameRate, std::max<std::int64_t>(1, c.fps));
    EXPECT_EQ(s.timeBase, (MediaRational{1, 600}));
    EXPECT_EQ(s.profile, "high");
    EXPECT_EQ(s.preset, "faster");
    EXPECT_EQ(s.colorTags, ColorMatrix::bt709);
  }
  // Presentation times in 1/600 s, rounded to the nearest tick.
  EXPECT_EQ(exportPresentationTime(1, 30), 20);
  EXPECT_EQ(exportPresentationTime(1, 7), 86);   // 85.71
  EXPECT_EQ(exportPresentationTime(3, 7), 257);  // 257.14
  EXPECT_EQ(exportPresentationTime(5, 1000), 3);
}

TEST(ExportTemporaryFile, HiddenNameBesideTheDestination) {
  const auto a = exportTemporaryURL("/videos/My take.mp4", "-rendering");
  const auto b = exportTemporaryURL("/videos/My take.mp4", "-rendering");
  EXPECT_EQ(a.parent_path(), "/videos");
  EXPECT_TRUE(std::regex_match(
      a.filename().string(),
      std::regex(R"(\.My take-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-rendering\.mp4)")))
      << a;
  // The UUID differs from call to call, so two exports to the same destination do not share a
  // temporary file.
  EXPECT_NE(a, b);
}

TEST(ExportTemporaryFile, OverlongNamesAreShortenedAtACharacterBoundary) {
  std::string stem;
  for (int i = 0; i < 200; ++i) stem += "\xC3\xA9";  // 400 bytes of é
  const auto url = exportTemporaryURL(std::filesystem::path("/tmp") / (stem + ".mp4"), "-rendering");
  const std::string name = url.filename().string();
  // The dot, the dash with its UUID and the ending take 1 + 37 + 14 = 52 bytes, which leaves 203
  // of 255 for the stem. An é needs two bytes, so 101 of them fit and the name has 254 bytes.
  EXPECT_LE(name.size(), 255u);
  EXPECT_GT(name.size(), 250u);
  EXPECT_TRUE(name.ends_with("-rendering.mp4"));
  // Every é is whole: the part before the UUID has an odd length ("." plus pairs).
  const std::size_t dash = name.size() - std::string("-XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX-rendering.mp4").size();
  EXPECT_EQ(dash % 2, 1u);
  EXPECT_EQ(name.substr(dash - 2, 2), "\xC3\xA9");
}

TEST(ExportBlur, EvenPictureStaysEvenUpToItsEdges) {
  QImage image = test::solidImage(40, 30, QColor(200, 100, 50));
  gaussianBlurInPlace(image, 6);
  for (int y = 0; y < 30; y += 3)
    for (int x = 0; x < 40; x += 3) ASSERT_EQ(image.pixel(x, y), qRgb(200, 100, 50)) << x << "," << y;

  const QImage reduced = blurredForOutput(test::solidImage(400, 300, Qt::green), QSize(400, 300), 18);
  // Below 100 of 400 pixels means the copy is reduced at least fourfold.
  EXPECT_LT(reduced.width(), 100);  // a large radius works on a reduced copy
  // The corners would darken first if the blur took the area outside the picture as black instead
  // of repeating the edge.
  EXPECT_EQ(reduced.pixel(0, 0), qRgb(0, 255, 0));
  EXPECT_EQ(reduced.pixel(reduced.width() - 1, reduced.height() - 1), qRgb(0, 255, 0));
}

TEST(ExportBlur, StepBecomesASymmetricRamp) {
  QImage image = test::solidImage(60, 4, Qt::black);
  for (int y = 0; y < 4; ++y)
    for (int x = 30; x < 60; ++x) image.setPixel(x, y, qRgb(255, 255, 255));
  gaussianBlurInPlace(image, 4);
  const auto grey = [&](int x) { return qRed(image.pixel(x, 2)); };
  // Sigma 4 is approximated by boxes 7, 7 and 9 wide, which reach 3 + 3 + 4 = 10 pixels. Both ends
  // lie farther than that from the step and keep their exact values.
  EXPECT_EQ(grey(0), 0);
  EXPECT_EQ(grey(59), 255);
  for (int x = 1; x < 60; ++x) EXPECT_GE(grey(x), grey(x - 1));
  // Columns 29 and 30 lie equally far from the step on either side, so their values add up to
  // white; the 3 leaves room for the rounding in each pass.
  EXPECT_NEAR(grey(29) + grey(30), 255, 3);
  EXPECT_GT(grey(26), 40);  // about one standard deviation from the step
  // Column 26 is 3.5 pixels from the step, where a Gaussian of sigma 4 gives about 0.19 x 255 =
  // 49.
  EXPECT_LT(grey(26), 90);
}

// The blur written out plainly, one pixel and channel at a time, as it is defined: three box
// passes per direction of the widths chosen for `sigma`, edges repeated, each mean rounded.
void referenceBoxLine(std::uint8_t* line, int count, std::ptrdiff_t stride, int r) {
  // The line is overwritten in place, so the sums have to read a copy of the values from before
  // this pass.
  std::vector<int> values(static_cast<std::size_t>(count) * 4);
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) values[i * 4 + c] = line[i * stride + c];
  const int width = 2 * r + 1;
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) {
      int sum = 0;
      // Clamping repeats the edge pixel: with r = 3, the sum at index 0 counts pixel 0 four times.
      for (int k = i - r; k <= i + r; ++k) sum += values[std::clamp(k, 0, count - 1) * 4 + c];
      // Adding half the width rounds to the nearest value: for width 5, a sum of 13 gives 15 / 5 =
      // 3 and a sum of 12 gives 14 / 5 = 2.
      line[i * stride + c] = static_cast<std::uint8_t>((sum + width / 2) / width);
    }
}

// The widths are odd, so that a box has a middle pixel. For each width the rows go first and then
// the columns; as each pass rounds, another order can change single values.
void referenceBlur(QImage& image, const std::vector<int>& boxWidths) {
  for (int width : boxWidths) {
    const int r = (width - 1) / 2;
    if (r <= 0) continue;
    for (int y = 0; y < image.height(); ++y) referenceBoxLine(image.scanLine(y), image.width(), 4, r);
    for (int x = 0; x < image.width(); ++x)
      referenceBoxLine(image.bits() + x * 4, image.height(), image.bytesPerLine(), r);
  }
}

TEST(ExportBlur, MatchesThePlainBoxPassesPixelForPixel) {
  struct Case {
    const char* what;
    int width;
    int height;
    double sigma;
    std::vector<int> boxWidths;  // what the sigma is approximated with
  };
  // A box of width w has the variance (w x w - 1) / 12, and those of successive passes add up.
  // Widths 5, 5, 5 give 6, close to 2.5 squared = 6.25; widths 9, 9, 11 give 23.3 against 25.
  const Case cases[] = {
      {"the largest direct blur", 61, 37, 2.5, {5, 5, 5}},
      {"the watermark shadow's blur", 40, 90, 5, {9, 9, 11}},
      {"a radius beyond the picture", 5, 3, 6, {11, 11, 13}},
      {"a single pixel", 1, 1, 4, {7, 7, 9}},
      {"a single column", 1, 25, 2, {3, 3, 5}},
      {"boxes wider than a hundred pixels", 150, 6, 70, {139, 139, 141}},
      {"boxes just under a hundred and thirty pixels", 130, 5, 63, {125, 125, 127}},
      {"a tall narrow picture", 7, 120, 3.2, {5, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage image(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
    // A fixed start value makes the same noise on each run, so a failing pixel can be found again.
    std::uint32_t state = 12345;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        state = state * 1664525u + 1013904223u;
        const int alpha = static_cast<int>(state >> 24);
        // The premultiplied format allows no channel above its alpha, so each is scaled down: 200
        // at alpha 128 becomes 100.
        const auto channel = [&](int shift) { return static_cast<int>((state >> shift) & 255) * alpha / 255; };
        image.setPixel(x, y, qRgba(channel(0), channel(8), channel(16), alpha));
      }
    QImage expected = image.copy();
    referenceBlur(expected, c.boxWidths);
    gaussianBlurInPlace(image, c.sigma);
    ASSERT_EQ(image.size(), expected.size());
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace vorna
