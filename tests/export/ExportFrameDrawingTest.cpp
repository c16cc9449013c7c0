#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "document/LayoutInstructions.hpp"
#include "export/ExportFrameDrawer.hpp"
#include "export/ExportFramePlanner.hpp"
#include "export/ExportTestSupport.hpp"
#include "export/ExportWatermark.hpp"

namespace vorna {
namespace {

using test::FixedImageReader;
using test::solidImage;

constexpr int W = 216;
constexpr int H = 384;

// Draws frames of a request on a 216 x 384 canvas, with fixed pictures per slot.
class ExportFrameDrawing : public ::testing::Test {
 protected:
  ExportFrameDrawing() : request(test::makeRequest("/tmp/unused.mp4", 10, W, H)) {}

  void show(SourceID slot, const QImage& image, std::vector<QSize>* requested = nullptr) {
    readers[slot] =
        std::make_unique<FixedImageReader>(image, static_cast<double>(image.width()) / image.height(), requested);
  }

  QImage draw(double t = 0, const QImage& watermark = QImage()) {
    ExportFramePlanner planner(request, Size{W, H}, readers);
    const ExportFrameDrawer drawer(Size{W, H}, request.timeline.shapeClips, request.timeline.duration,
                                   request.metadata.watermarkSettings, watermark);
    QImage canvas(W, H, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::magenta);
    drawer.draw(canvas, planner.plan(t));
    return canvas;
  }

  ShapeClip& addShape(ShapeStyle style, ShapeColor color, ShapeGeometry geometry,
                      ShapeKind kind = ShapeKind::rectangle) {
    ShapeClip shape;
    shape.id = Uuid::random();
    shape.kind = kind;
    shape.style = style;
    shape.color = color;
    shape.geometry = geometry;
    shape.startTime = 0;
    shape.endTime = 5;
    shape.creationOrder = static_cast<std::int64_t>(request.timeline.shapeClips.size());
    request.timeline.shapeClips.push_back(shape);
    return request.timeline.shapeClips.back();
  }

  ExportRenderRequest request;
  ExportSourceReaders readers;
};

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST_F(ExportFrameDrawing, EmptyFrameIsTheOpaqueDarkBackground) {
  const QImage frame = draw();
  for (int y = 0; y < H; y += 7)
    for (int x = 0; x < W; x += 5) ASSERT_EQ(frame.pixel(x, y), qRgb(8, 8, 8)) << x << "," << y;
}

TEST_F(ExportFrameDrawing, StackedLayoutFillsBothSlotsAtTheirDrawnSize) {
  // 75 / 25: source1 fills the top 288 rows, source2 the bottom 96.
  std::vector<QSize> topRequests;
  show(SourceID::source1, solidImage(300, 400, Qt::red), &topRequests);
  show(SourceID::source2, solidImage(450, 100, Qt::blue));
  const QImage frame = draw();
  EXPECT_EQ(frame.pixel(100, 100), qRgb(255, 0, 0));
  EXPECT_EQ(frame.pixel(0, 287), qRgb(255, 0, 0));
  EXPECT_EQ(frame.pixel(215, 288), qRgb(0, 0, 255));
  EXPECT_EQ(frame.pixel(100, 383), qRgb(0, 0, 255));
  ASSERT_EQ(topRequests.size(), 1u);
  EXPECT_EQ(topRequests[0], QSize(216, 288));

  // Inverted, source2 is on top (the top slot keeps source1's share).
  request.metadata.compositionState.isInverted = true;
  const QImage inverted = draw();
  EXPECT_EQ(inverted.pixel(100, 100), qRgb(0, 0, 255));
  EXPECT_EQ(inverted.pixel(100, 350), qRgb(255, 0, 0));
}

TEST_F(ExportFrameDrawing, HiddenSlotOrSlotWithoutPictureShowsTheBackground) {
  show(SourceID::source1, solidImage(300, 400, Qt::red));
  show(SourceID::source2, QImage());  // a reader without a picture
  request.metadata.compositionState.source1Visible = false;
  const QImage frame = draw();
  EXPECT_EQ(frame.pixel(100, 100), qRgb(8, 8, 8));
  EXPECT_EQ(frame.pixel(100, 350), qRgb(8, 8, 8));
}

TEST_F(ExportFrameDrawing, CircularPopupIsClippedWithSmoothEdgesAndLiesAboveShapes) {
  request.metadata.compositionState.popup = PopupState{SourceID::source1, SourceID::source2, PopupPosition::bottomRight,
                                                       PopupSize::large, PopupShape::circle};
  show(SourceID::source1, solidImage(216, 384, Qt::red));
  show(SourceID::source2, solidImage(200, 200, Qt::blue));
  const Rect popup = LayoutInstructions::popupFrame(PopupPosition::bottomRight, PopupSize::large, PopupShape::circle,
                                                    Rect(0, 0, W, H));
  // A shape over the whole popup stays beneath it.
  addShape(ShapeStyle::solid, ShapeColor::white,
           ShapeGeometry::frame({popup.x() / W, popup.y() / H, popup.width() / W, popup.height() / H}));
  const QImage frame = draw();

  const int cx = static_cast<int>(popup.midX());
  const int cy = static_cast<int>(popup.midY());
  EXPECT_EQ(frame.pixel(cx, cy), qRgb(0, 0, 255));
  // The corner of the popup's square lies outside the circle: the shape shows there.
  EXPECT_EQ(frame.pixel(static_cast<int>(popup.x()) + 2, static_cast<int>(popup.y()) + 2), qRgb(255, 255, 255));
  // Outside the popup the primary fills the canvas.
  EXPECT_EQ(frame.pixel(20, 20), qRgb(255, 0, 0));
  // Along the circle's edge some pixels mix the popup with what lies beneath (antialiasing).
  int blended = 0;
  const int row = cy;
  for (int x = static_cast<int>(popup.x()) - 1; x < cx; ++x) {
    const QColor c = at(frame, x, row);
    if (c.blue() > 20 && c.blue() < 235 && c.red() > 20) ++blended;
  }
  EXPECT_GE(blended, 1);
}

TEST_F(ExportFrameDrawing, RoundedPopupKeepsItsCornersClear) {
  request.metadata.compositionState.popup = PopupState{SourceID::source2, SourceID::source1, PopupPosition::topLeft,
                                                       PopupSize::large, PopupShape::roundedRectangle};
  show(SourceID::source1, solidImage(160, 90, Qt::green));
  show(SourceID::source2, solidImage(216, 384, Qt::blue));
  const Rect popup = LayoutInstructions::popupFrame(PopupPosition::topLeft, PopupSize::large,
                                                    PopupShape::roundedRectangle, Rect(0, 0, W, H));
  const QImage frame = draw();
  EXPECT_EQ(frame.pixel(static_cast<int>(popup.midX()), static_cast<int>(popup.midY())), qRgb(0, 255, 0));
  EXPECT_EQ(frame.pixel(static_cast<int>(popup.x()), static_cast<int>(popup.y())), qRgb(0, 0, 255));
}

TEST_F(ExportFrameDrawing, FittedSourceHasABlurredDimmedFillBehindIt) {
  // A 16:9 picture in the 216 x 288 top slot is fitted (smart), anchored at the top: the
  // picture covers rows 0..121, the blurred fill the rest of the slot. Left half green,
  // right half black.
  QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter(&image).fillRect(0, 0, 160, 180, Qt::green);
  show(SourceID::source1, image);
  const QImage frame = draw();

  EXPECT_EQ(frame.pixel(50, 60), qRgb(0, 255, 0));  // the picture itself, sharp
  EXPECT_EQ(frame.pixel(160, 60), qRgb(0, 0, 0));
  // Fill: 52 % of the picture over the background, then 18 % black on top.
  const double green = (0.52 * 255 + 0.48 * 8) * 0.82;
  EXPECT_NEAR(at(frame, 8, 250).green(), green, 4);
  EXPECT_NEAR(at(frame, 208, 250).green(), 0.48 * 8 * 0.82, 3);
  // Across the split the fill is blurred: halfway between the two.
  EXPECT_NEAR(at(frame, 108, 250).green(), green / 2, 12);
  EXPECT_LT(at(frame, 118, 250).green(), at(frame, 98, 250).green());
}

// The fill behind an opaque picture is drawn only around it: the slot looks as it does when
// the fill is drawn under the whole picture (a picture with an alpha channel is drawn so),
// within a level where the fill's spans start elsewhere.
TEST(ExportSlotContent, FillDrawnAroundAnOpaquePictureLooksAsWhenDrawnWhole) {
  const struct {
    const char* what;
    QSize picture;
    QRectF slot;
    SourceAnchor anchor;
    QPointF offset;  // of the painter, in whole pixels
  } cases[] = {
      {"wide picture at the top of a tall slot", {320, 180}, {0, 0, 216, 288}, SourceAnchor::topCenter, {0, 0}},
      {"wide picture in the middle, fractional slot",
       {300, 170},
       {3.5, 10.25, 200.5, 300.75},
       SourceAnchor::center,
       {0, 0}},
      {"tall picture beside bands left and right", {90, 160}, {0, 0, 300, 200}, SourceAnchor::center, {0, 0}},
      {"tall picture at the left of a layer", {90, 160}, {20, 30, 300, 200}, SourceAnchor::leftCenter, {-20, -30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QImage opaque(c.picture, QImage::Format_RGB32);
    for (int y = 0; y < opaque.height(); ++y)
      for (int x = 0; x < opaque.width(); ++x) opaque.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255));
    const Rect slot{{c.slot.x(), c.slot.y()}, {c.slot.width(), c.slot.height()}};
    SourceFraming framing;
    framing.fitMode = SourceFitMode::fit;
    framing.anchor = c.anchor;
    const double aspect = static_cast<double>(opaque.width()) / opaque.height();
    const SourceFramingGeometry geometry = SourceFramingGeometry::compute(slot, aspect, framing, 1);
    const auto paint = [&](const QImage& picture) {
      QImage canvas(320, 340, QImage::Format_ARGB32_Premultiplied);
      canvas.fill(QColor(8, 8, 8));
      QPainter painter(&canvas);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.translate(c.offset);
      painter.setClipRect(c.slot);
      drawExportSlotContent(painter, slot, geometry, framing, picture);
      return canvas;
    };
    const QImage around = paint(opaque);
    const QImage whole = paint(opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    int largest = 0;
    for (int y = 0; y < around.height(); ++y)
      for (int x = 0; x < around.width(); ++x) {
        const QRgb a = around.pixel(x, y);
        const QRgb b = whole.pixel(x, y);
        largest = std::max(
            {largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_LE(largest, 1);
    // The fill shows beside the picture: neither the background nor the picture's own pixels.
    const QPoint beside = geometry.contentRect.width() < slot.width() - 4
                              ? QPoint(static_cast<int>(c.slot.right() + c.offset.x()) - 2,
                                       static_cast<int>(c.slot.center().y() + c.offset.y()))
                              : QPoint(static_cast<int>(c.slot.center().x() + c.offset.x()),
                                       static_cast<int>(c.slot.bottom() + c.offset.y()) - 2);
    EXPECT_NE(around.pixel(beside), qRgb(8, 8, 8));
  }
}

TEST_F(ExportFrameDrawing, ShapesLieAboveBothStackedSlotsAndPixelatedOnesBlurWhatIsBeneath) {
  // The lower slot (rows 288..383) shows vertical stripes, 2 pixels black, 2 white.
  QImage stripes(216, 96, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < 216; ++x)
    for (int y = 0; y < 96; ++y) stripes.setPixel(x, y, (x / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  show(SourceID::source1, solidImage(300, 400, Qt::blue));
  show(SourceID::source2, stripes);
  addShape(ShapeStyle::solid, ShapeColor::red, ShapeGeometry::frame({0.05, 0.78, 0.2, 0.05}));
  addShape(ShapeStyle::pixelated, ShapeColor::white, ShapeGeometry::frame({0.5, 0.8, 0.4, 0.15}));
  addShape(ShapeStyle::bordered, ShapeColor::cyan, ShapeGeometry::frame({0.1, 0.1, 0.5, 0.3}), ShapeKind::ellipse);
  addShape(ShapeStyle::solid, ShapeColor::orange, ShapeGeometry::arrow({0.1, 0.6}, {0.9, 0.6}), ShapeKind::arrow);
  ShapeClip& later = addShape(ShapeStyle::solid, ShapeColor::black, ShapeGeometry::frame({0.7, 0.1, 0.2, 0.1}));
  later.startTime = 2;
  const QImage frame = draw(1);

  EXPECT_EQ(frame.pixel(20, 310), QColor::fromRgbF(1.0f, 0.12f, 0.1f).rgb());  // solid red over the lower slot
  // Inside the pixelated shape the stripes are blurred to an even grey; outside they stay sharp.
  for (int x = 120; x < 190; x += 3) {
    const int grey = at(frame, x, 340).red();
    EXPECT_GT(grey, 90) << x;
    EXPECT_LT(grey, 170) << x;
  }
  EXPECT_EQ(frame.pixel(20, 360), qRgb(0, 0, 0));
  EXPECT_EQ(frame.pixel(22, 360), qRgb(255, 255, 255));
  // The bordered ellipse: its outline is cyan, its inside shows the source.
  const QColor outline = at(frame, 75, 38);
  EXPECT_LT(outline.red(), 40);
  EXPECT_GT(outline.green(), 180);
  EXPECT_EQ(frame.pixel(108, 96), qRgb(0, 0, 255));
  // The arrow's shaft.
  EXPECT_EQ(frame.pixel(108, 230), QColor::fromRgbF(1.0f, 0.48f, 0.08f).rgb());
  // A shape that starts later is not drawn yet.
  EXPECT_EQ(frame.pixel(172, 58), qRgb(0, 0, 255));
}

TEST_F(ExportFrameDrawing, LayoutChangesAnimateFromTheSettledLayoutAndVisibilityAtOnce) {
  // 75 / 25 until 1.0 s, then 25 / 75; source2 hidden at 1.05 s.
  CompositionState after;
  after.setPercent(SplitValue::twentyFive, SourceID::source1);
  request.timeline.actions.push_back(test::layoutAction(1.0, after));
  request.timeline.actions.push_back(
      TimelineAction{Uuid::random(), 1.05, TimelineActionType::visibility(SourceID::source2, false)});
  show(SourceID::source1, solidImage(300, 400, Qt::red));
  show(SourceID::source2, solidImage(450, 100, Qt::blue));
  ExportFramePlanner planner(request, Size{W, H}, readers);

  const auto topHeight = [&](double t) { return planner.plan(t).lowerLayer.at(0).frame.height(); };
  EXPECT_DOUBLE_EQ(topHeight(0.5), 288);
  EXPECT_DOUBLE_EQ(topHeight(1.0), 288);    // the start of the transition
  EXPECT_NEAR(topHeight(1.14), 192, 1e-9);  // eased halfway
  EXPECT_DOUBLE_EQ(topHeight(1.28), 96);    // settled
  const ExportFrameContent hidden = planner.plan(1.06);
  EXPECT_FALSE(hidden.lowerLayer.at(1).isVisible);  // at once, while the split still moves
  EXPECT_EQ(hidden.pictures.count(SourceID::source2), 0u);
  EXPECT_TRUE(hidden.upperLayer.empty());  // no popup: nothing lies above the shapes
}

struct WatermarkCase {
  WatermarkPlacement placement;
  const char* name;
  friend void PrintTo(const WatermarkCase& c, std::ostream* os) { *os << c.name; }
};

class ExportWatermarkDrawing : public ExportFrameDrawing, public ::testing::WithParamInterface<WatermarkCase> {};

TEST_P(ExportWatermarkDrawing, MarkAndItsShadowSitAtThePlacement) {
  // A light grey source over the whole canvas, so that the shadow shows.
  request.metadata.compositionState.setPercent(SplitValue::hundred, SourceID::source1);
  show(SourceID::source1, solidImage(216, 384, QColor(200, 200, 200)));
  request.metadata.watermarkSettings = {true, GetParam().placement, std::nullopt, 15};
  const QImage mark = solidImage(400, 200, Qt::white);
  const Rect rect = LayoutInstructions::watermarkFrame(GetParam().placement, 15, Size{W, H}, 2.0);
  const QImage frame = draw(0, mark);

  EXPECT_EQ(frame.pixel(static_cast<int>(rect.midX()), static_cast<int>(rect.midY())), qRgb(255, 255, 255));
  // The shadow falls 5 pixels downwards: darker just below the mark than just above it.
  const int below = at(frame, static_cast<int>(rect.midX()), static_cast<int>(rect.maxY()) + 3).red();
  const int above = at(frame, static_cast<int>(rect.midX()), static_cast<int>(rect.minY()) - 3).red();
  EXPECT_LT(below, 185);
  EXPECT_GT(above, 190);
  // Far from the mark the source is untouched.
  EXPECT_EQ(frame.pixel(static_cast<int>(rect.midX()), static_cast<int>(rect.midY()) < H / 2 ? H - 40 : 40),
            qRgb(200, 200, 200));
}

INSTANTIATE_TEST_SUITE_P(Placements, ExportWatermarkDrawing,
                         ::testing::Values(WatermarkCase{WatermarkPlacement::topLeft, "topLeft"},
                                           WatermarkCase{WatermarkPlacement::topCenter, "topCenter"},
                                           WatermarkCase{WatermarkPlacement::topRight, "topRight"},
                                           WatermarkCase{WatermarkPlacement::bottomLeft, "bottomLeft"},
                                           WatermarkCase{WatermarkPlacement::bottomCenter, "bottomCenter"},
                                           WatermarkCase{WatermarkPlacement::bottomRight, "bottomRight"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportFrameDrawing, HiddenWatermarkDrawsNothing) {
  request.metadata.watermarkSettings = {false, WatermarkPlacement::topLeft, std::nullopt, 35};
  const QImage frame = draw(0, solidImage(400, 200, Qt::white));
  for (int y = 0; y < H; y += 3)
    for (int x = 0; x < W; x += 3) ASSERT_EQ(frame.pixel(x, y), qRgb(8, 8, 8));
}

TEST(ExportWatermark, BundledMarkIsPortraitAndCustomImagesFallBackToIt) {
  const QImage bundled = bundledWatermarkImage();
  ASSERT_FALSE(bundled.isNull());
  EXPECT_NEAR(static_cast<double>(bundled.width()) / bundled.height(), 85.0 / 112.0, 0.005);
  EXPECT_EQ(resolvedWatermarkImage(std::nullopt, bundled), bundled);
  EXPECT_EQ(resolvedWatermarkImage(std::filesystem::path("/proc/nonexistent/mark.png"), bundled), bundled);
}

}  // namespace
}  // namespace vorna
