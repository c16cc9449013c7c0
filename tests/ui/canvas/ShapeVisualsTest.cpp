// How shapes look on the canvas: outlines by geometry and kind, paints by style, the blur of
// pixelated shapes over what lies beneath, the stacking, and agreement with the export.
#include <gtest/gtest.h>

#include "ShapeTestSupport.hpp"
#include "export/ExportFrameDrawer.hpp"
#include "export/ShapePainting.hpp"
#include "ui/canvas/PreviewCanvasPainter.hpp"

namespace vorna {
namespace {

using test::arrow;
using test::colourDistance;
using test::frame;
using test::luminance;
using test::makeShape;

// The same size as the shown canvases, so a pixel of the export and one of the grab at the same
// position can be compared directly.
constexpr Size kCanvas{360, 640};

// Vertical stripes 4 points wide in two colours.
QImage stripes(QSize size, QColor a, QColor b) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixelColor(x, y, (x / 4) % 2 ? a : b);
  return image;
}

// Mean of the squares less the square of the mean, over the luminance. Two colours in equal parts
// give the square of half their difference: 0 and 100 give 5000 - 2500 = 2500, while a patch
// blurred to one tone comes near 0. QRect's right and bottom are the last pixels inside, hence the
// inclusive loops. The patch must not be empty, or n is zero, and it must lie within the image.
double variance(const QImage& image, QRect r) {
  double sum = 0;
  double squares = 0;
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const double l = luminance(image.pixel(x, y));
      sum += l;
      squares += l * l;
      ++n;
    }
  return squares / n - (sum / n) * (sum / n);
}

// Both slots of a stacked 50/50 layout show live stripes filled into them.
PreviewCanvasInputs stripedInputs(std::vector<ShapeClip> shapes) {
  CompositionState c;
  c.setPercent(SplitValue::fifty, SourceID::source1);
  c.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  c.source2Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  PreviewCanvasInputs inputs = test::plainInputs(c);
  inputs.source1 = test::boundSource(SourceID::source1, SourceKind::displayCapture, "Display");
  inputs.source2 = test::boundSource(SourceID::source2, SourceKind::cameraCapture, "Camera");
  // Each picture is 360 x 320, the size of its slot, so filling does not rescale it and the
  // stripes stay 4 points wide. The two slots use different colour pairs, which tells them apart
  // in a grab.
  inputs.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, stripes({360, 320}, Qt::white, Qt::black)};
  inputs.source2PreviewFrame =
      LiveSourcePreviewFrame{SourceID::source2, stripes({360, 320}, QColor(250, 200, 0), QColor(0, 40, 160))};
  inputs.shapeClips = std::move(shapes);
  return inputs;
}

// makeShape forces the arrow kind on arrow geometry, so a kind that disagrees with it has to be
// set afterwards.
ShapeClip withKind(ShapeClip shape, ShapeKind kind) {
  shape.kind = kind;
  return shape;
}

QImage grabWith(test::ShownCanvas& canvas, const PreviewCanvasInputs& inputs) {
  canvas.view.setInputs(inputs);
  return canvas.grabCanvas();
}

// When the two disagree the geometry wins: a frame of arrow kind is filled right into its corner
// like a rectangle, and arrow ends of rectangle kind still draw a shaft. The kind only chooses
// between outlines for a frame, as the ellipse shows by leaving (0.21, 0.21) unpainted.
TEST(ShapeVisuals, OutlinesFollowTheGeometryThenTheKind) {
  const QRgb red = shapeColor(ShapeColor::red).rgb();
  const struct {
    const char* what;
    ShapeClip shape;
    QPointF inside;   // fractions
    QPointF outside;  // fractions, left as the picture
  } cases[] = {
      {"rectangle corner", makeShape(frame(0.2, 0.2, 0.4, 0.2)), {0.21, 0.21}, {0.19, 0.19}},
      {"ellipse leaves its corners",
       makeShape(frame(0.2, 0.2, 0.4, 0.2), ShapeStyle::solid, ShapeColor::red, ShapeKind::ellipse),
       {0.4, 0.3},
       {0.21, 0.21}},
      {"arrow shaft and beside it", makeShape(arrow(0.1, 0.5, 0.9, 0.5)), {0.3, 0.5}, {0.3, 0.52}},
      {"arrow kind holding a frame",
       makeShape(frame(0.2, 0.2, 0.4, 0.2), ShapeStyle::solid, ShapeColor::red, ShapeKind::arrow),
       {0.21, 0.21},
       {0.19, 0.19}},
      {"rectangle kind holding an arrow",
       withKind(makeShape(arrow(0.1, 0.5, 0.9, 0.5)), ShapeKind::rectangle),
       {0.5, 0.5},
       {0.5, 0.47}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ShownCanvas canvas({360, 640});
    PreviewCanvasInputs inputs = test::plainInputs();
    const QImage bare = grabWith(canvas, inputs);
    inputs.shapeClips = {c.shape};
    const QImage drawn = grabWith(canvas, inputs);
    // Fractions are cut down to whole pixels: 0.21 becomes (75, 134), just inside the frame that
    // starts at (72, 128), and 0.19 becomes (68, 121), just outside it.
    const QPoint in(static_cast<int>(c.inside.x() * 360), static_cast<int>(c.inside.y() * 640));
    const QPoint out(static_cast<int>(c.outside.x() * 360), static_cast<int>(c.outside.y() * 640));
    EXPECT_LE(colourDistance(drawn.pixel(in), red), 2);
    // Beside the shape nothing may change, so the pixels must be identical, while the painted
    // colour is allowed a small difference.
    EXPECT_EQ(drawn.pixel(out), bare.pixel(out));
  }
}

TEST(ShapeVisuals, BorderedShapesAreRingsAndCollapsedArrowsDrawNothing) {
  test::ShownCanvas canvas({360, 640});
  PreviewCanvasInputs inputs = stripedInputs({});
  const QImage bare = grabWith(canvas, inputs);
  inputs.shapeClips = {makeShape(frame(0.2, 0.6, 0.5, 0.2), ShapeStyle::bordered, ShapeColor::cyan),
                       makeShape(arrow(0.5, 0.25, 0.5, 0.25), ShapeStyle::bordered, ShapeColor::cyan),
                       makeShape(arrow(0.3, 0.3, 0.3, 0.3), ShapeStyle::solid, ShapeColor::cyan)};
  const QImage drawn = grabWith(canvas, inputs);
  const QRgb cyan = shapeColor(ShapeColor::cyan).rgb();
  // The line is 2.16 points wide, centred on the outline at x = 72.
  EXPECT_LE(colourDistance(drawn.pixel(72, 450), cyan), 2);
  EXPECT_EQ(drawn.pixel(76, 450), bare.pixel(76, 450)) << "the inside stays unpainted";
  EXPECT_EQ(drawn.pixel(180, 450), bare.pixel(180, 450));
  EXPECT_EQ(drawn.pixel(68, 450), bare.pixel(68, 450));
  // These are the places of the two collapsed arrows, (0.5, 0.25) and (0.3, 0.3). Sampling a short
  // diagonal through each would catch a dot or a stray line end.
  for (const QPoint p : {QPoint(180, 160), QPoint(108, 192)})
    for (int d = -4; d <= 4; ++d) EXPECT_EQ(drawn.pixel(p + QPoint(d, d)), bare.pixel(p + QPoint(d, d)));
}

TEST(ShapeVisuals, PixelatedShapesBlurBothStackedSlotsButNotAPopup) {
  test::ShownCanvas canvas({360, 640});
  PreviewCanvasInputs inputs = stripedInputs({});
  const QImage bare = grabWith(canvas, inputs);
  // Across the boundary of the two slots at y = 320.
  inputs.shapeClips = {makeShape(frame(0.1, 0.35, 0.8, 0.3), ShapeStyle::pixelated, ShapeColor::red)};
  const QImage blurred = grabWith(canvas, inputs);
  // The shape covers x 36 to 324 and y 224 to 416, so one patch lies above the slots' boundary and
  // one below it, both well inside the shape.
  for (const QRect patch : {QRect(100, 250, 40, 40), QRect(100, 350, 40, 40)}) {
    EXPECT_GT(variance(bare, patch), 1000);
    EXPECT_LT(variance(blurred, patch), variance(bare, patch) / 50) << "blurred in both slots";
  }
  EXPECT_EQ(blurred.pixel(20, 250), bare.pixel(20, 250)) << "sharp beside the shape";
  EXPECT_GT(variance(blurred, QRect(10, 100, 40, 40)), 1000);
  // White and black in equal parts average to about 128 in each channel.
  EXPECT_LE(colourDistance(blurred.pixel(180, 300), qRgb(128, 128, 128)), 30) << "the upper stripes' mean";
  blurred.save(QString::fromLatin1(::testing::TempDir().c_str()) + "/shape-pixelated.png");

  // A popup lies above shapes and their blur.
  inputs.composition.popup = PopupState{SourceID::source1, SourceID::source2, PopupPosition::bottomRight,
                                        PopupSize::large, PopupShape::circle};
  // The earlier reference has no popup, so a new one is taken with the popup and without shapes.
  inputs.shapeClips.clear();
  const QImage popupBare = grabWith(canvas, inputs);
  inputs.shapeClips = {makeShape(frame(0.3, 0.5, 0.7, 0.5), ShapeStyle::pixelated, ShapeColor::red)};
  const QImage popupBlurred = grabWith(canvas, inputs);
  const Rect popup = canvas.view.displayedLayout().sources.back().frame;
  // A square of 40 points about the popup's middle. Its corners are about 28 points out, so the
  // circle's radius must be larger than that for the whole patch to show the popup.
  const QRect inPopup(static_cast<int>(popup.midX()) - 20, static_cast<int>(popup.midY()) - 20, 40, 40);
  for (int y = inPopup.top(); y <= inPopup.bottom(); y += 5)
    for (int x = inPopup.left(); x <= inPopup.right(); x += 5)
      ASSERT_EQ(popupBlurred.pixel(x, y), popupBare.pixel(x, y));
  // This patch is inside the shape, which starts at x = 108 and y = 320, and left of the popup, so
  // it shows that the blur was really drawn in this grab.
  EXPECT_LT(variance(popupBlurred, QRect(120, 340, 30, 30)), variance(popupBare, QRect(120, 340, 30, 30)) / 50)
      << "the primary beneath is blurred";
}

// The pixelated shape has the highest creation order and still goes to the bottom; the others
// stack by creation order. Cyan is listed before red but is newer, so it must win where the two
// overlap.
TEST(ShapeVisuals, PixelatedShapesLieBeneathAndNewerShapesOnTop) {
  test::ShownCanvas canvas({360, 640});
  PreviewCanvasInputs inputs = stripedInputs({
      makeShape(frame(0.1, 0.1, 0.6, 0.3), ShapeStyle::pixelated, ShapeColor::white, ShapeKind::rectangle, 5),
      makeShape(frame(0.2, 0.15, 0.3, 0.1), ShapeStyle::bordered, ShapeColor::orange, ShapeKind::rectangle, 1),
      makeShape(frame(0.3, 0.5, 0.3, 0.2), ShapeStyle::solid, ShapeColor::cyan, ShapeKind::rectangle, 3),
      makeShape(frame(0.4, 0.55, 0.3, 0.2), ShapeStyle::solid, ShapeColor::red, ShapeKind::rectangle, 2),
  });
  const QImage drawn = grabWith(canvas, inputs);
  EXPECT_LE(colourDistance(drawn.pixel(72, 130), shapeColor(ShapeColor::orange).rgb()), 2)
      << "the older bordered shape lies over the newer pixelated one";
  // This point lies in both solid shapes: cyan covers x 108 to 216 and y 320 to 448, red x 144 to
  // 252 and y 352 to 480. The next probe, (230, 460), lies in red alone.
  EXPECT_LE(colourDistance(drawn.pixel(190, 370), shapeColor(ShapeColor::cyan).rgb()), 2) << "newer over older";
  EXPECT_LE(colourDistance(drawn.pixel(230, 460), shapeColor(ShapeColor::red).rgb()), 2);
}

// The blur radius is a twentieth of the canvas width but at least 12, a limit reached at 240. The
// border is 0.006 of the width but at least 1: a width of 166 would give 0.996 and is raised to 1,
// while 239 gives 1.434.
TEST(ShapeVisuals, RadiiWidthsAndDrawOrder) {
  const struct {
    double width;
    double blur;
    double border;
  } sizes[] = {{100, 12, 1}, {166, 12, 1}, {239, 12, 1.434}, {240, 12, 1.44}, {360, 18, 2.16}, {400, 20, 2.4}};
  for (const auto& s : sizes) {
    EXPECT_DOUBLE_EQ(pixelatedShapeBlurRadius(s.width), s.blur) << s.width;
    EXPECT_NEAR(shapeBorderWidth(s.width), s.border, 1e-12) << s.width;
  }

  const ShapeClip a = makeShape(frame(0, 0, 1, 1), ShapeStyle::solid, ShapeColor::red, ShapeKind::rectangle, 2);
  const ShapeClip b = makeShape(frame(0, 0, 1, 1), ShapeStyle::bordered, ShapeColor::red, ShapeKind::rectangle, 2);
  const ShapeClip c = makeShape(frame(0, 0, 1, 1), ShapeStyle::solid, ShapeColor::red, ShapeKind::rectangle, 1);
  const ShapeClip p = makeShape(frame(0, 0, 1, 1), ShapeStyle::pixelated, ShapeColor::red, ShapeKind::rectangle, 9);
  std::vector<Uuid> ids;
  for (const ShapeClip& s : shapeDrawOrder({a, b, p, c})) ids.push_back(s.id);
  // The pixelated shape comes first despite its order of 9, then the oldest. The first two share
  // order 2 and keep the sequence in which they were passed.
  EXPECT_EQ(ids, (std::vector<Uuid>{p.id, c.id, a.id, b.id}));

  // A coordinate that is not a number or is infinite must give an empty path, for frames and
  // arrows alike.
  ShapeClip broken = makeShape(frame(std::nan(""), 0, 0.5, 0.5));
  EXPECT_TRUE(exportShapePath(broken, kCanvas).isEmpty()) << "not drawn";
  broken.geometry = arrow(0.1, 0.1, std::numeric_limits<double>::infinity(), 0.5);
  EXPECT_TRUE(exportShapePath(broken, kCanvas).isEmpty());
}

// The export's frame of the same composition, pictures and shapes.
QImage exportFrame(const PreviewCanvasInputs& inputs) {
  // Rebuilds the layout from the composition at the canvas size and sorts its instructions into
  // the raised layer and the one below. The inputs must hold both preview frames, as stripedInputs
  // provides, because their pictures are read here directly.
  const LayoutInstructions layout(inputs.composition, kCanvas);
  ExportFrameContent content;
  for (const LayoutRenderInstruction& instruction : layout.sources)
    (isRaisedLayerInstruction(instruction) ? content.upperLayer : content.lowerLayer).push_back(instruction);
  // The second value is the picture's width over its height, 1.125 for the 360 x 320 stripes.
  content.pictures[SourceID::source1] = {inputs.source1PreviewFrame->image, 360.0 / 320};
  content.pictures[SourceID::source2] = {inputs.source2PreviewFrame->image, 360.0 / 320};
  WatermarkSettings noWatermark;
  // With the watermark hidden, the exported frame holds only what the preview is to be compared
  // with.
  noWatermark.isVisible = false;
  const ExportFrameDrawer drawer(kCanvas, inputs.shapeClips, 10, noWatermark, QImage());
  QImage frame(360, 640, QImage::Format_ARGB32_Premultiplied);
  drawer.draw(frame, content);
  return frame.convertToFormat(QImage::Format_RGB32);
}

// The shapes do not overlap, so their equal creation orders have no influence on the result. The
// solid and bordered ones end at y = 128, the pixelated one covers 256 to 416, and the arrow lies
// between 480 and 576.
TEST(ShapeVisuals, CanvasAndExportAgreeInsideAndBesideShapes) {
  test::ShownCanvas canvas({360, 640});
  const PreviewCanvasInputs inputs = stripedInputs({
      makeShape(frame(0.1, 0.05, 0.35, 0.15), ShapeStyle::solid, ShapeColor::orange),
      makeShape(frame(0.55, 0.05, 0.35, 0.15), ShapeStyle::bordered, ShapeColor::white, ShapeKind::ellipse),
      makeShape(frame(0.1, 0.4, 0.8, 0.25), ShapeStyle::pixelated, ShapeColor::red),
      makeShape(arrow(0.2, 0.9, 0.8, 0.75), ShapeStyle::solid, ShapeColor::cyan),
  });
  const QImage preview = grabWith(canvas, inputs);
  const QImage exported = exportFrame(inputs);
  // Worked from the 360 x 640 canvas: the solid frame starts at x = 36, the ellipse's leftmost
  // point is (198, 80), and the arrow's midpoint is (180, 528), so (180, 531) falls on its shaft.
  // Moving a shape means working these out again.
  const QPoint probes[] = {
      {90, 60},   {30, 60},   {36, 70},    // solid: inside, beside, on its edge's inner side
      {198, 80},  {250, 80},  {262, 30},   // bordered: on the line, inside, beside
      {100, 300}, {180, 340}, {300, 400},  // pixelated, both slots
      {20, 300},  {20, 500},  {180, 230},  // beside the pixelated shape
      {180, 531}, {180, 560}, {60, 600},   // the arrow and beside it
  };
  for (const QPoint p : probes)
    EXPECT_LE(colourDistance(preview.pixel(p), exported.pixel(p)), 6)
        << p.x() << "," << p.y() << " " << std::hex << preview.pixel(p) << " " << exported.pixel(p);
}

}  // namespace
}  // namespace vorna
