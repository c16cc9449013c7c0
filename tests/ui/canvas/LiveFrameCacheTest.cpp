/*
 * Checks when a slot's picture is drawn anew, when the last drawing is handed out again, and what
 * the drawing contains. The draw count runs on through a test, so each expected number depends on
 * all requests before it. Results held by reference are read before the next request to the cache.
 */
#include <gtest/gtest.h>

#include "CanvasTestSupport.hpp"
#include "ui/canvas/LiveFrameCache.hpp"

namespace vorna {
namespace {

TEST(LiveFrameCache, DrawsOncePerFrameSizeAndFraming) {
  LiveFrameCache cache;
  const QImage a = test::markedPicture({320, 180}, Qt::red);
  const QImage b = test::markedPicture({320, 180}, Qt::blue);
  const SourceFraming fit{SourceFitMode::fit, SourceAnchor::center, {}};
  // The last two numbers are the zoom and the device pixel ratio.
  cache.slotContent(a, {90, 160}, fit, 1.0, 1.0);
  cache.slotContent(a, {90, 160}, fit, 1.0, 1.0);
  EXPECT_EQ(cache.drawCount(), 1) << "the same frame again is a blit";
  // Copies of a QImage share their pixels until one of them is written to, so the cache can
  // recognise the picture.
  cache.slotContent(QImage(a), {90, 160}, fit, 1.0, 1.0);
  EXPECT_EQ(cache.drawCount(), 1) << "a copy of the same picture is the same frame";
  cache.slotContent(b, {90, 160}, fit, 1.0, 1.0);
  EXPECT_EQ(cache.drawCount(), 2) << "a new frame";
  // Each request changes one thing from the one before, height, then fit mode, then zoom, so the
  // count rises from 2 by three.
  cache.slotContent(b, {90, 161}, fit, 1.0, 1.0);
  cache.slotContent(b, {90, 161}, {SourceFitMode::fill, SourceAnchor::center, {}}, 1.0, 1.0);
  cache.slotContent(b, {90, 161}, {SourceFitMode::fill, SourceAnchor::center, {}}, 1.5, 1.0);
  EXPECT_EQ(cache.drawCount(), 5) << "size, framing and zoom each draw anew";
}

TEST(LiveFrameCache, AFrameHeldWithItsCapturedProportionsIsTheContentDrawn) {
  // A player holds the take's last live picture, placed by the proportions it was captured
  // at, until its media's first picture: the slot shows what it showed.
  LiveFrameCache cache;
  const QImage live = test::markedPicture({320, 180}, Qt::red);
  const SourceFraming fit{SourceFitMode::fit, SourceAnchor::center, {}};
  cache.slotContent(live, {90, 160}, fit, 1.0, 1.0);
  // The proportions given equal the picture's own, so nothing about its placement changes.
  cache.slotContent(live, {90, 160}, fit, 1.0, 1.0, 320.0 / 180.0);
  EXPECT_EQ(cache.drawCount(), 1);
  // Fitted as a square, the picture is 90 x 90 and covers rows 35 to 125, so row 40 is red; at
  // 16:9 it would start near row 55.
  const QImage& square = cache.slotContent(live, {90, 160}, fit, 1.0, 1.0, 1.0);
  EXPECT_EQ(cache.drawCount(), 2) << "other proportions place it anew";
  EXPECT_EQ(cache.contentPixels(), QSize(90, 90));
  EXPECT_LT(test::colourDistance(square.pixel(45, 40), qRgb(255, 0, 0)), 4);
}

TEST(LiveFrameCache, ContentIsTheSlotWithTheFittedPicture) {
  LiveFrameCache cache;
  const QImage red = test::markedPicture({320, 180}, Qt::red);
  // The picture is fitted to 90 x 50.6, about rows 55 to 105, so row 80 is inside it and row 10 is
  // backdrop.
  const QImage& content = cache.slotContent(red, {90, 160}, {SourceFitMode::fit, SourceAnchor::center, {}}, 1.0, 1.0);
  ASSERT_EQ(content.size(), QSize(90, 160));
  EXPECT_LT(test::colourDistance(content.pixel(45, 80), qRgb(255, 0, 0)), 4) << "the picture, centred";
  EXPECT_LT(qRed(content.pixel(45, 10)), 200) << "the dimmed, blurred backdrop above it";
  EXPECT_GT(qAlpha(content.pixel(45, 10)), 0);

  const QImage& sharp = cache.slotContent(red, {90, 160}, {SourceFitMode::fit, SourceAnchor::center, {}}, 1.0, 2.0);
  EXPECT_EQ(sharp.size(), QSize(180, 320)) << "device pixels";
  EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
}

TEST(LiveFrameCache, EmptySlotsAndFramesGiveNothing) {
  LiveFrameCache cache;
  const SourceFraming fill{SourceFitMode::fill, SourceAnchor::center, {}};
  // A null frame or a slot with a zero side gives a null image, but a slot of half a point still
  // gets a picture.
  EXPECT_TRUE(cache.slotContent(QImage(), {90, 160}, fill, 1.0, 1.0).isNull());
  EXPECT_TRUE(cache.slotContent(test::markedPicture({32, 18}, Qt::red), {0, 160}, fill, 1.0, 1.0).isNull());
  EXPECT_TRUE(cache.slotContent(test::markedPicture({32, 18}, Qt::red), {90, 0}, fill, 1.0, 1.0).isNull());
  EXPECT_FALSE(cache.slotContent(test::markedPicture({32, 1}, Qt::red), {0.5, 0.5}, fill, 1.0, 1.0).isNull());
}

}  // namespace
}  // namespace vorna
