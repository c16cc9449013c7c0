/*
 * Paints small off-screen images through the style helpers and judges the results by reading
 * single pixels back, mostly their alpha. A painter is ended before the image it drew on is read
 * or used as a source, since the pixels are settled from then on. Sample points keep clear of
 * exact borders, and bounds are loose where a blur decides the value, so rounding does not fail a
 * test. The last test paints nothing: it covers the easing curves, the default durations and the
 * start of an animation that takes no time.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "ui/style/Animation.hpp"
#include "ui/style/BlurEffect.hpp"
#include "ui/style/DropShadowCache.hpp"
#include "ui/style/PaintHelpers.hpp"

namespace vorna {
namespace {

QImage transparentImage(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

TEST(DashedPen, DashesAreMeasuredInPointsWhateverTheWidth) {
  for (double width : {1.0, 3.0}) {
    SCOPED_TRACE(width);
    QImage image = transparentImage(48, 8);
    QPainter p(&image);
    // Qt counts a pen's dash pattern in pen widths, so at width 3 a dash of 6 points has to become
    // a pattern entry of 2. Running two widths shows whether the helper converts.
    p.setPen(dashedPen(Qt::white, width, {6, 6}));
    p.drawLine(QPointF(0, 4), QPointF(48, 4));
    p.end();
    // 6 on, 6 off from x = 0.
    for (int x : {1, 4, 13, 16, 25, 28}) EXPECT_GT(qAlpha(image.pixel(x, 4)), 200) << x;
    for (int x : {7, 10, 19, 22, 31, 34}) EXPECT_EQ(qAlpha(image.pixel(x, 4)), 0) << x;
  }
}

TEST(BlurEffect, TransparentEdgesFadeClampedEdgesKeepStrength) {
  QImage red(60, 60, QImage::Format_ARGB32_Premultiplied);
  red.fill(Qt::red);
  for (BlurEdges edges : {BlurEdges::transparent, BlurEdges::clamped}) {
    QImage out = transparentImage(100, 100);
    QPainter p(&out);
    drawBlurredImage(p, QRectF(20, 20, 60, 60), red, 6, edges);
    p.end();
    EXPECT_GT(qAlpha(out.pixel(50, 50)), 250);
    if (edges == BlurEdges::transparent) {
      // Column 20 is the first inside the target rectangle. Blurring against emptiness leaves it
      // about half of 255, well under 180, and column 14 is 6 points outside.
      EXPECT_LT(qAlpha(out.pixel(20, 50)), 180) << "the edge fades";
      EXPECT_GT(qAlpha(out.pixel(14, 50)), 0) << "and spills beyond it";
    } else {
      EXPECT_GT(qAlpha(out.pixel(20, 50)), 250);
      EXPECT_EQ(qAlpha(out.pixel(14, 50)), 0);
    }
  }
}

TEST(BlurEffect, SmoothsAHardEdge) {
  QImage halves(80, 40, QImage::Format_ARGB32_Premultiplied);
  halves.fill(Qt::black);
  // The temporary painter ends with this statement, so `halves` is free to be read as the source
  // below.
  QPainter(&halves).fillRect(40, 0, 40, 40, Qt::white);
  QImage out = transparentImage(80, 40);
  QPainter p(&out);
  drawBlurredImage(p, QRectF(0, 0, 80, 40), halves, 8, BlurEdges::clamped);
  p.end();
  // The black and white halves meet at x = 40, where an even mix gives about 128. Columns 5 and 75
  // lie 35 points from that border and keep nearly their own colour.
  const int mid = qRed(out.pixel(40, 20));
  EXPECT_GT(mid, 60);
  EXPECT_LT(mid, 200);
  EXPECT_LT(qRed(out.pixel(5, 20)), 30);
  EXPECT_GT(qRed(out.pixel(75, 20)), 225);
}

TEST(DropShadowCache, ShadowFallsBelowAndIsMadeOncePerSize) {
  DropShadowCache cache;
  const DropShadow shadow{QColor::fromRgbF(0, 0, 0, 0.34f), 16, QPointF(0, 10)};
  QPainterPath box;
  box.addRect(40, 40, 40, 40);
  QImage out = transparentImage(120, 140);
  QPainter p(&out);
  cache.draw(p, box, shadow);
  p.end();
  QImage scratch = transparentImage(10, 10);
  QPainter q(&scratch);
  // The box lies outside this 10 by 10 image; what counts here is which entries the cache makes,
  // not what gets painted.
  cache.draw(q, box, shadow);
  EXPECT_EQ(cache.size(), 1);
  cache.draw(q, box.translated(5, 7), shadow);
  EXPECT_EQ(cache.size(), 1) << "keyed by shape and size, not position";
  QPainterPath larger;
  larger.addRect(40, 40, 50, 40);
  cache.draw(q, larger, shadow);
  EXPECT_EQ(cache.size(), 2);
  // The box spans y 40 to 80 and its shadow 50 to 90. Row 90 is thus at the shadow's lower edge,
  // while row 30 is 20 points above its top.
  EXPECT_GT(qAlpha(out.pixel(60, 90)), qAlpha(out.pixel(60, 30))) << "offset downwards";
  // An opacity of 0.34 gives at most about 87 of 255, and the bound is 102. An opaque box drawn
  // along with the shadow would fail here.
  EXPECT_LE(qAlpha(out.pixel(60, 60)), 255 * 0.4);

  QImage none = transparentImage(40, 40);
  QPainter n(&none);
  cache.draw(n, box, DropShadow{QColor(0, 0, 0, 0), 16, {}});
  n.end();
  EXPECT_EQ(cache.size(), 2) << "an invisible shadow makes nothing";
}

TEST(FillThroughOutline, CircleEdgeIsAntialiasedAndOutsideUntouched) {
  const QRectF rect(10, 10, 80, 80);
  QImage layer = makeLayer(rect, 1.0);
  {
    QPainter p;
    beginLayerPainter(p, layer, rect);
    p.fillRect(rect, Qt::white);
  }
  QImage out = transparentImage(100, 100);
  QPainter p(&out);
  QPainterPath circle;
  circle.addEllipse(rect);
  fillThroughOutline(p, circle, layer, rect);
  p.end();
  EXPECT_EQ(qAlpha(out.pixel(50, 50)), 255);
  // Pixel (12, 12) is about 53 points from the centre (50, 50), beyond the radius of 40.
  EXPECT_EQ(qAlpha(out.pixel(12, 12)), 0) << "the corner lies outside the circle";
  int partial = 0;
  for (int x = 5; x < 20; ++x) {
    const int a = qAlpha(out.pixel(x, 50));
    // A hard clip would leave just 0 and 255 along this row; one value in between proves a soft
    // edge.
    if (a > 0 && a < 255) ++partial;
  }
  EXPECT_GE(partial, 1) << "soft edge";
}

TEST(MaterialVeil, DarkensAndBlursWhatLiesBeneath) {
  QImage backdrop(60, 60, QImage::Format_ARGB32_Premultiplied);
  backdrop.fill(QColor(40, 120, 255));
  // The veil reads the backdrop while it paints, so the target is a separate deep copy.
  QImage out = backdrop.copy();
  QPainter p(&out);
  drawMaterialVeil(p, QRectF(0, 0, 60, 60), backdrop, QRectF(0, 0, 60, 60), 0.84);
  p.end();
  const QRgb veiled = out.pixel(30, 30);
  EXPECT_LT(qBlue(veiled), 255);
  EXPECT_GT(qBlue(veiled), qRed(veiled)) << "keeps the hue beneath";
}

TEST(Animation, CurvesAndZeroDurations) {
  EXPECT_NEAR(easeInOutCurve().valueForProgress(0.5), 0.5, 0.01);
  EXPECT_LT(easeInOutCurve().valueForProgress(0.2), 0.2);
  EXPECT_GT(easeOutCurve().valueForProgress(0.2), 0.2);
  // Starting at -1 tells a callback that never ran from one that reported progress 0.
  double seen = -1;
  QObject owner;
  EXPECT_EQ(
      startProgressAnimation(&owner, AnimationDurations::none().easeOutMs, easeOutCurve(), [&](double v) { seen = v; }),
      nullptr);
  // No event loop has run by now, so with a zero duration the final value must arrive inside the
  // call itself.
  EXPECT_EQ(seen, 1.0);
  EXPECT_EQ(AnimationDurations{}.easeInOutMs, 280);
  EXPECT_EQ(AnimationDurations{}.easeOutMs, 180);
}

}  // namespace
}  // namespace vorna
