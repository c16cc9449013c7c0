/*
 * Renders the preview canvas at 360 x 640, reads the result back as an image and checks what is
 * drawn over the slots: the record countdown, the safe-zone guides and the watermark. The canvas
 * tests build a set of inputs, hand it to the view with setInputs and then grab; changing the
 * inputs has no effect until they are set again. Expectations compare a grab with computed
 * geometry or with an earlier grab from the same view, so the baseline has to be taken before the
 * overlay is switched on. The grid pattern, the placeholder area and the watermark's file reading
 * are tested directly, without a canvas.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "CanvasTestSupport.hpp"
#include "ui/canvas/CanvasGuides.hpp"
#include "ui/canvas/CanvasWatermark.hpp"
#include "ui/canvas/RecordCountdownOverlay.hpp"
#include "ui/canvas/SourceBlock.hpp"

namespace vorna {
namespace {

using test::luminance;

// One slot filled with a live picture of `image`.
PreviewCanvasInputs filledWith(const QImage& image) {
  CompositionState c;
  // Source 1 gets the whole split with a centred fill, so a picture of the canvas's own 9:16 ratio
  // covers it uncropped. A 360 x 640 image then maps pixel for pixel, and a 36 x 64 one is scaled
  // by ten.
  c.setPercent(SplitValue::hundred, SourceID::source1);
  c.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  PreviewCanvasInputs inputs = test::plainInputs(c);
  inputs.source1 = test::boundSource(SourceID::source1, SourceKind::displayCapture, "Display");
  inputs.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, image};
  return inputs;
}

// Squares of 4 pixels alternate between black and white: x 0 to 3 is black on the first row, x 4
// to 7 white. Such fine contrast gives a high variance that even a modest blur flattens.
QImage checkerboard() {
  QImage image(360, 640, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, ((x / 4 + y / 4) % 2) ? qRgb(255, 255, 255) : 0);
  return image;
}

// Variance as the mean of the squares minus the square of the mean. With black at 0 and white at
// 255 in equal parts that is 127.5 squared, about 16256; an even colour gives 0. The rectangle
// must be non-empty, as the sums are divided by its pixel count, and must lie inside the image.
double localVariance(const QImage& image, QRect r) {
  double sum = 0;
  double squares = 0;
  int n = 0;
  // QRect's bottom and right are its last row and column, hence the inclusive bounds.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const double l = luminance(image.pixel(x, y));
      sum += l;
      squares += l * l;
      ++n;
    }
  const double mean = sum / n;
  return squares / n - mean * mean;
}

TEST(RecordCountdown, BlursTheLayersAndShowsTheNumber) {
  test::ShownCanvas canvas({360, 640});
  PreviewCanvasInputs inputs = filledWith(checkerboard());
  canvas.view.setInputs(inputs);
  // Columns 40 to 99 and rows 60 to 119 lie far from the digits in the centre, so the variance
  // here measures the blur alone.
  const QRect patch(40, 60, 60, 60);
  const double sharp = localVariance(canvas.grabCanvas(), patch);
  EXPECT_GT(sharp, 5000);

  inputs.recordCountdownValue = 3;
  canvas.view.setInputs(inputs);
  EXPECT_EQ(canvas.view.countdownPresence(), 1);
  const QImage counting = canvas.grabCanvas();
  EXPECT_LT(localVariance(counting, patch), sharp / 50) << "blurred beneath the overlay";
  double brightest = 0;
  // Row 320 is the canvas's middle, and the 60 columns around x = 180 are enough for a single
  // digit's strokes to cross it.
  for (int x = 150; x < 210; ++x) brightest = std::max(brightest, luminance(counting.pixel(x, 320)));
  EXPECT_GT(brightest, 240) << "white digits in the centre";

  inputs.recordCountdownValue = 10;
  canvas.view.setInputs(inputs);
  const QImage ten = canvas.grabCanvas();
  // Counts the bright pixels along the same row, over a wider span because two digits need more
  // room. Digits shrunk to fit a single digit's width would leave fewer.
  int wide = 0;
  for (int x = 60; x < 300; ++x)
    if (luminance(ten.pixel(x, 320)) > 240) ++wide;
  EXPECT_GT(wide, 40) << "both digits at full size";

  inputs.recordCountdownValue.reset();
  canvas.view.setInputs(inputs);
  EXPECT_EQ(canvas.view.countdownPresence(), 0);
  EXPECT_NEAR(localVariance(canvas.grabCanvas(), patch), sharp, sharp * 0.01) << "the blur is gone";
}

// Each presence check directly after setInputs runs before the event loop has turned, so it sees
// the start of the transition. The waits end as soon as the exact end value is reached; 20000 ms
// is only the upper limit for a slow machine.
TEST(RecordCountdown, EntersAndLeavesAnimated) {
  test::ShownCanvas canvas({360, 640});
  canvas.view.setAnimationDurations({280, 180});
  PreviewCanvasInputs inputs = test::plainInputs();
  inputs.recordCountdownValue = 3;
  canvas.view.setInputs(inputs);
  EXPECT_LT(canvas.view.countdownPresence(), 0.5) << "not at once";
  EXPECT_TRUE(QTest::qWaitFor([&] { return canvas.view.countdownPresence() == 1; }, 20000));
  inputs.recordCountdownValue.reset();
  canvas.view.setInputs(inputs);
  EXPECT_GT(canvas.view.countdownPresence(), 0.5) << "leaves over time too";
  EXPECT_TRUE(QTest::qWaitFor([&] { return canvas.view.countdownPresence() == 0; }, 20000));
  EXPECT_EQ(countdownText(10), QStringLiteral("10"));
  // A negative value is written as it is, not clamped to zero.
  EXPECT_EQ(countdownText(-2), QStringLiteral("-2"));
}

TEST(SafeZoneGuides, DashedLinesJustInsideTheSafeZone) {
  test::ShownCanvas canvas({360, 640});
  // On a black picture whatever exceeds the luminance threshold of 40 must come from a guide.
  QImage black(36, 64, QImage::Format_RGB32);
  black.fill(Qt::black);
  PreviewCanvasInputs inputs = filledWith(black);
  inputs.showsSafeZones = true;
  canvas.view.setInputs(inputs);
  const QImage image = canvas.grabCanvas();
  // Safe zone: x 28.8 to 331.2, y 48 to 592. Dashes run 6 on, 6 off from each line's start.
  const auto lit = [&](int x, int y) { return luminance(image.pixel(x, y)) > 40; };
  // The top line starts at x = 28.8, so its first dash ends at 34.8 and the next runs from 40.8 to
  // 46.8: x = 31 and 43 are lit, 38 is in the gap. Rows 47 and 49 prove the line is one pixel
  // thick.
  EXPECT_TRUE(lit(31, 48));
  EXPECT_FALSE(lit(38, 48)) << "a gap";
  EXPECT_TRUE(lit(43, 48));
  EXPECT_FALSE(lit(31, 47));
  EXPECT_FALSE(lit(31, 49));
  EXPECT_TRUE(lit(31, 591)) << "bottom guide inside the edge";
  EXPECT_FALSE(lit(31, 592));
  // The vertical guides start at y = 48, so y = 51 is in the middle of their first dash, clear of
  // the horizontal line.
  EXPECT_TRUE(lit(29, 51)) << "left guide";
  EXPECT_FALSE(lit(27, 51));
  EXPECT_TRUE(lit(330, 51)) << "right guide";
  EXPECT_FALSE(lit(332, 51));
  EXPECT_FALSE(lit(180, 320));

  inputs.showsSafeZones = false;
  canvas.view.setInputs(inputs);
  EXPECT_FALSE(luminance(canvas.grabCanvas().pixel(31, 48)) > 40);
}

TEST(GridPattern, LinesEveryTwentyEightPointsFromTheCorner) {
  // A line falling exactly on the right edge is still drawn, as 56 shows, and a width of zero
  // still gets the line at 0. For 100 the next line would be at 112, outside.
  const struct {
    int width;
    std::vector<int> lines;
  } cases[] = {{100, {0, 28, 56, 84}}, {56, {0, 28, 56}}, {0, {0}}};
  for (const auto& c : cases) {
    QImage image(120, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The half-pixel offset centres each line on a pixel column, so it fills that column instead
    // of spreading over two.
    paintGridPattern(p, QRectF(0.5, 0, c.width, 10));
    p.end();
    for (int x = 0; x <= c.width; ++x) {
      const bool line = std::find(c.lines.begin(), c.lines.end(), x) != c.lines.end();
      EXPECT_EQ(qAlpha(image.pixel(x, 5)) > 20, line) << c.width << " at " << x;
    }
  }
}

// --- Watermark ---

QImage grabWithWatermark(test::ShownCanvas& canvas, PreviewCanvasInputs inputs, bool visible) {
  // The inputs are a copy, so the caller's visibility setting stays as it was; the view, however,
  // keeps what it was last given.
  inputs.watermarkSettings.isVisible = visible;
  canvas.view.setInputs(inputs);
  return canvas.grabCanvas();
}

// Bounding box of the pixels that differ by more than 24, which ignores slight rendering noise.
// Uniting an empty rectangle with a pixel yields that pixel, and identical images give an empty
// result. The second image must be at least as large as the first.
QRect changedArea(const QImage& a, const QImage& b) {
  QRect area;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (test::colourDistance(a.pixel(x, y), b.pixel(x, y)) > 24) area |= QRect(x, y, 1, 1);
  return area;
}

TEST(CanvasWatermarkLook, BuiltInMarkAtEveryPlacement) {
  test::ShownCanvas canvas({360, 640});
  QImage grey(36, 64, QImage::Format_RGB32);
  grey.fill(QColor(40, 90, 160));
  PreviewCanvasInputs inputs = filledWith(grey);
  const QImage without = grabWithWatermark(canvas, inputs, false);
  for (WatermarkPlacement placement :
       {WatermarkPlacement::topLeft, WatermarkPlacement::topCenter, WatermarkPlacement::topRight,
        WatermarkPlacement::bottomLeft, WatermarkPlacement::bottomCenter, WatermarkPlacement::bottomRight}) {
    inputs.watermarkSettings.placement = placement;
    const Rect frame = LayoutInstructions::watermarkFrame(placement, 15, {360, 640}, kBuiltInWatermarkAspectRatio);
    const QRect changed = changedArea(without, grabWithWatermark(canvas, inputs, true));
    SCOPED_TRACE(static_cast<int>(placement));
    ASSERT_FALSE(changed.isEmpty());
    // Three pixels of slack on the sides and top allow for soft edges; the twelve below leave room
    // for the shadow.
    EXPECT_TRUE(QRectF(frame.x(), frame.y(), frame.width(), frame.height()).adjusted(-3, -3, 3, 12).contains(changed))
        << "mark and shadow stay at the frame";
    EXPECT_GT(changed.width(), frame.width() * 0.8);
  }
}

TEST(CanvasWatermarkLook, ASlotsPlaceholderKeepsClearOfTheWatermark) {
  // A watermark image that draws nothing, so that what shows in its frame is what lies under
  // it: the bound, pictureless source 2 of the default 75 / 25 split, whose placeholder
  // reaches into the frame when nothing keeps it out.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString clear = dir.filePath(QStringLiteral("clear.png"));
  // The frame below is computed from this image's ratio, 85 / 112, so the two must change
  // together.
  QImage nothing(85, 112, QImage::Format_ARGB32);
  nothing.fill(Qt::transparent);
  ASSERT_TRUE(nothing.save(clear));

  test::ShownCanvas canvas({360, 640});
  PreviewCanvasInputs inputs = test::plainInputs(CompositionState::defaultState());
  inputs.source1 = test::boundSource(SourceID::source1, SourceKind::displayCapture, "Studio Display");
  inputs.source2 = test::boundSource(SourceID::source2, SourceKind::displayCapture, "Studio Display");
  inputs.customWatermarkURL = std::filesystem::path(clear.toStdString());
  inputs.watermarkSettings.placement = WatermarkPlacement::bottomCenter;
  const Rect frame = LayoutInstructions::watermarkFrame(WatermarkPlacement::bottomCenter, 15, {360, 640}, 85.0 / 112);
  // Rounded outwards, so pixels the frame only partly covers are checked too.
  const QRect area = QRectF(frame.x(), frame.y(), frame.width(), frame.height()).toAlignedRect();
  const auto whiteIn = [&](const QImage& image) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (test::colourDistance(image.pixel(x, y), qRgb(255, 255, 255)) < 60) ++count;
    return count;
  };
  const QImage hidden = grabWithWatermark(canvas, inputs, false);
  const QImage shown = grabWithWatermark(canvas, inputs, true);
  test::saveGrabForReview(hidden, QStringLiteral("canvas-placeholder-without-watermark"));
  test::saveGrabForReview(shown, QStringLiteral("canvas-placeholder-beside-watermark"));
  // Without this the zero below would prove nothing, since the texts might never have reached the
  // frame.
  ASSERT_GT(whiteIn(hidden), 20) << "without a watermark the placeholder's texts stand there";
  EXPECT_EQ(whiteIn(shown), 0) << "with one they keep out of its frame";

  // The placeholder is still all there, above the watermark in its slot.
  const QRect slot(0, 480, 360, 160);
  int shownWhite = 0;
  for (int y = slot.top(); y < area.top(); ++y)
    for (int x = slot.left(); x <= slot.right(); ++x)
      if (test::colourDistance(shown.pixel(x, y), qRgb(255, 255, 255)) < 60) ++shownWhite;
  EXPECT_GT(shownWhite, 40);
}

TEST(PlaceholderContentArea, TheLargerPartBesideWhatItKeepsClearOf) {
  const QRectF slot(0, 480, 360, 160);
  struct Case {
    const char* what;
    std::optional<QRectF> keepClear;
    QRectF area;
  };
  // A gap of 4 is left beside the kept-clear rectangle. At the bottom, 549 - 4 - 480 leaves 65
  // rows above; at the top, the rectangle ends at 541, so the area starts at 545 and has 95 rows.
  // When only 10 rows remain on either side, the whole slot is used.
  const Case cases[] = {
      {"nothing to keep clear of", std::nullopt, slot},
      {"elsewhere on the canvas", QRectF(150, 20, 54, 71), slot},
      {"at the slot's bottom: above it", QRectF(153, 549, 54, 71), QRectF(0, 480, 360, 65)},
      {"at the slot's top: below it", QRectF(20, 470, 54, 71), QRectF(0, 545, 360, 95)},
      {"filling the slot: the slot", QRectF(0, 490, 360, 140), slot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(placeholderContentArea(slot, c.keepClear), c.area);
  }
}

TEST(CanvasWatermarkLook, CustomImagesAndBrokenFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString broken = dir.filePath(QStringLiteral("broken.png"));
  {
    // The inner scope closes the file, so the text is on disk before the canvas reads it.
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image at all");
  }
  const QString wide = dir.filePath(QStringLiteral("wide.png"));
  QImage red(300, 100, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(wide));

  test::ShownCanvas canvas({360, 640});
  QImage grey(36, 64, QImage::Format_RGB32);
  grey.fill(QColor(40, 90, 160));
  PreviewCanvasInputs inputs = filledWith(grey);
  inputs.watermarkSettings.placement = WatermarkPlacement::topLeft;
  const QImage builtIn = grabWithWatermark(canvas, inputs, true);

  // An unreadable and a missing file must both look exactly like the built-in mark. The valid
  // image set afterwards shows that a failed path does not block a later one.
  for (const QString& path : {broken, dir.filePath(QStringLiteral("missing.png"))}) {
    inputs.customWatermarkURL = std::filesystem::path(path.toStdString());
    EXPECT_TRUE(changedArea(builtIn, grabWithWatermark(canvas, inputs, true)).isEmpty()) << path.toStdString();
  }

  inputs.customWatermarkURL = std::filesystem::path(wide.toStdString());
  const QImage custom = grabWithWatermark(canvas, inputs, true);
  // The ratio 3.0 is that of the 300 x 100 image.
  const Rect frame = LayoutInstructions::watermarkFrame(WatermarkPlacement::topLeft, 15, {360, 640}, 3.0);
  EXPECT_LT(test::colourDistance(custom.pixel(static_cast<int>(frame.midX()), static_cast<int>(frame.midY())),
                                 qRgb(255, 0, 0)),
            6);
}

TEST(CanvasWatermark, ReadsAFileOncePerChange) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("mark.png"));
  QImage tall(10, 40, QImage::Format_ARGB32);
  tall.fill(Qt::blue);
  ASSERT_TRUE(tall.save(path));
  CanvasWatermark watermark;
  const auto url = std::filesystem::path(path.toStdString());
  watermark.update(url);
  // The same path with an unchanged file must not cause a second read.
  watermark.update(url);
  EXPECT_EQ(watermark.readCount(), 1);
  EXPECT_TRUE(watermark.isCustom());
  EXPECT_DOUBLE_EQ(watermark.aspectRatio(), 0.25);

  QImage wider(40, 40, QImage::Format_ARGB32);
  wider.fill(Qt::green);
  ASSERT_TRUE(wider.save(path));
  {
    // Both saves may fall within one tick of the file system's clock, so the modification time is
    // moved 5 seconds ahead to make the change visible. ReadWrite opens the file without
    // truncating it, which keeps the new image intact.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
  }
  watermark.update(url);
  EXPECT_EQ(watermark.readCount(), 2);
  EXPECT_DOUBLE_EQ(watermark.aspectRatio(), 1.0);

  watermark.update(std::nullopt);
  EXPECT_FALSE(watermark.isCustom());
  EXPECT_DOUBLE_EQ(watermark.aspectRatio(), 85.0 / 112.0);
  EXPECT_FALSE(watermark.image().isNull()) << "the built-in mark is bundled";
}

}  // namespace
}  // namespace vorna
