// The canvas draws live frames with the export's slot drawing and the same layout and
// framing geometry, so a preview and an exported frame of the same composition and
// pictures agree wherever no preview-only decoration (a popup's shadow and outline) lies.
#include <gtest/gtest.h>

#include "CanvasTestSupport.hpp"
#include "document/SourceFramingGeometry.hpp"
#include "export/ExportFrameDrawer.hpp"
#include "ui/canvas/PreviewCanvasPainter.hpp"

namespace vorna {
namespace {

using test::colourDistance;

// Has to stay equal to the size of the shown canvas and of the exported frame, because the two
// images are compared pixel by pixel at the same coordinates.
constexpr Size kCanvas{360, 640};

struct MatchCase {
  const char* what;
  CompositionState composition;
};

// Two slots without a popup. The parameters left at their defaults mean no zoom and no inversion,
// so a row names just what it is about.
CompositionState stacked(SplitValue top, SourceFraming f1, SourceFraming f2, ZoomLevel z1 = ZoomLevel::oneHundred,
                         ZoomLevel z2 = ZoomLevel::oneHundred, bool inverted = false) {
  CompositionState c;
  c.setPercent(top, SourceID::source1);
  c.source1Framing = f1;
  c.source2Framing = f2;
  c.source1Zoom = z1;
  c.source2Zoom = z2;
  c.isInverted = inverted;
  return c;
}

CompositionState popup(PopupPosition position, PopupSize size, PopupShape shape) {
  CompositionState c;
  c.popup = PopupState{SourceID::source1, SourceID::source2, position, size, shape};
  // The shifted picture makes a position that one of the two drawings ignores visible inside the
  // popup cases too.
  c.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {0.3, 0}};
  c.source2Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  return c;
}

// The rows vary mode, anchor, position, zoom, inversion and popup shape together, since each of
// these moves the picture within its slot and both drawings must move it alike.
std::vector<MatchCase> cases() {
  using enum SourceFitMode;
  using enum SourceAnchor;
  return {
      {"stacked 75/25, default framings", stacked(SplitValue::seventyFive, SourceFraming::defaultFor(SourceID::source1),
                                                  SourceFraming::defaultFor(SourceID::source2))},
      {"fit centre over fit bottom", stacked(SplitValue::fifty, {fit, center, {}}, {fit, bottomCenter, {}})},
      {"fill with positions and zooms", stacked(SplitValue::seventyFive, {fill, center, {0.6, 0}},
                                                {fill, center, {-1, 0.5}}, ZoomLevel::oneFifty, ZoomLevel::twoHundred)},
      {"smart in a camera-shaped slot", stacked(SplitValue::twentyFive, {smart, topCenter, {}}, {smart, center, {}})},
      {"inverted, side anchors, zoom 125",
       stacked(SplitValue::fifty, {fill, leftCenter, {0, 0}}, {fit, rightCenter, {0, 0}}, ZoomLevel::oneTwentyFive,
               ZoomLevel::oneTwentyFive, true)},
      {"zoomed fit top anchor",
       stacked(SplitValue::seventyFive, {fit, topCenter, {0.5, -0.5}}, {fill, center, {}}, ZoomLevel::oneSeventyFive)},
      {"popup circle", popup(PopupPosition::bottomRight, PopupSize::large, PopupShape::circle)},
      {"popup rounded", popup(PopupPosition::topLeft, PopupSize::small, PopupShape::roundedRectangle)},
  };
}

// Built on first use and then shared by preview and export, so a difference between the two images
// can't come from the pictures. Both pictures are 16:9, the ratio handed to the drawer and to the
// geometry below.
const QImage& displayPicture() {
  static const QImage image = test::markedPicture({1920, 1080}, QColor(220, 120, 30));
  return image;
}
const QImage& cameraPicture() {
  static const QImage image = test::markedPicture({1280, 720}, QColor(30, 160, 150));
  return image;
}

QImage exportFrame(const CompositionState& composition) {
  const LayoutInstructions layout(composition, kCanvas);
  ExportFrameContent content;
  // The drawer takes raised blocks separately from those beneath them. Within each layer the order
  // of the layout is kept.
  for (const LayoutRenderInstruction& instruction : layout.sources)
    (isRaisedLayerInstruction(instruction) ? content.upperLayer : content.lowerLayer).push_back(instruction);
  content.pictures[SourceID::source1] = {displayPicture(), 16.0 / 9.0};
  content.pictures[SourceID::source2] = {cameraPicture(), 16.0 / 9.0};
  WatermarkSettings noWatermark;
  // Nothing but the two sources is to be compared, so the export's watermark is switched off.
  noWatermark.isVisible = false;
  const ExportFrameDrawer drawer(kCanvas, {}, 0, noWatermark, QImage());
  // QImage doesn't clear a new image, so the result relies on draw() painting the whole frame.
  QImage frame(360, 640, QImage::Format_ARGB32_Premultiplied);
  drawer.draw(frame, content);
  // Drops the alpha channel, so that pixel() gives plain colours for the comparison.
  return frame.convertToFormat(QImage::Format_RGB32);
}

// Feeds the canvas the same two pictures that exportFrame() gives to the drawer, but as live
// preview frames.
PreviewCanvasInputs liveInputs(const CompositionState& composition) {
  PreviewCanvasInputs inputs = test::plainInputs(composition);
  inputs.source1 = test::boundSource(SourceID::source1, SourceKind::displayCapture, "Display");
  inputs.source2 = test::boundSource(SourceID::source2, SourceKind::cameraCapture, "Camera");
  inputs.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, displayPicture()};
  inputs.source2PreviewFrame = LiveSourcePreviewFrame{SourceID::source2, cameraPicture()};
  return inputs;
}

// Whether a probe lies where only one of the two draws something: near a slot's edge, or
// within reach of a raised block's shadow and outline.
bool nearDecoration(const LayoutInstructions& layout, QPointF p) {
  for (const LayoutRenderInstruction& instruction : layout.sources) {
    const Rect f = instruction.frame.standardized();
    const QRectF r(f.x(), f.y(), f.width(), f.height());
    const double reach = instruction.zIndex > 0 ? 42 : 3;
    // Tests for a band along the frame's edge: inside the frame grown by the reach, but not inside
    // the frame shrunk by it. In a slot as wide as the canvas, a probe at x = 2 falls in the band
    // of 3 and is skipped, while the next one at x = 11 counts.
    if (r.adjusted(-reach, -reach, reach, reach).contains(p) && !r.adjusted(reach, reach, -reach, -reach).contains(p))
      return true;
  }
  return false;
}

TEST(CanvasMatchesExport, LiveFramesAgreeAtEveryProbe) {
  test::ShownCanvas canvas({360, 640});
  int marksSeen = 0;
  for (const MatchCase& c : cases()) {
    SCOPED_TRACE(c.what);
    canvas.view.setInputs(liveInputs(c.composition));
    const QImage preview = canvas.grabCanvas();
    const QImage exported = exportFrame(c.composition);
    ASSERT_EQ(preview.size(), exported.size());
    // The same composition and size as in exportFrame(), so these frames tell where both images
    // have their slots.
    const LayoutInstructions layout(c.composition, kCanvas);

    int probes = 0;
    int agreeing = 0;
    // A grid of 40 columns and 71 rows, or 2840 points before those near a decoration are left
    // out.
    for (int y = 2; y < 640; y += 9) {
      for (int x = 2; x < 360; x += 9) {
        if (nearDecoration(layout, QPointF(x, y))) continue;
        ++probes;
        if (colourDistance(preview.pixel(x, y), exported.pixel(x, y)) <= 10) ++agreeing;
      }
    }
    // One probe in a hundred may differ, which leaves room for scaling differences at hard edges
    // inside the pictures. Of 2500 probes, 2475 have to agree.
    EXPECT_GE(agreeing, probes * 99 / 100) << agreeing << " of " << probes;

    // Slot centres and the marked corner of each picture, wherever it lies inside its slot.
    for (const LayoutRenderInstruction& instruction : layout.sources) {
      const Rect slot = instruction.frame.standardized();
      const QPoint centre(static_cast<int>(slot.midX()), static_cast<int>(slot.midY()));
      // The centres get no such allowance: each one has to agree.
      EXPECT_LE(colourDistance(preview.pixel(centre), exported.pixel(centre)), 10);
      // Gives the rectangle the whole picture occupies, including the part that a fill or a zoom
      // pushes out of the slot. The mark may therefore lie where nothing is drawn, hence the test
      // further down.
      const SourceFramingGeometry g =
          SourceFramingGeometry::compute(slot, 16.0 / 9.0, instruction.framing, instruction.zoomScale);
      // A twentieth of the width in from the left, and the same distance down from the top: for a
      // picture of 640 x 360 that is 32 across and 360 * 0.05 * 16 / 9 = 32 down.
      const QPointF mark(g.contentRect.x() + g.contentRect.width() * 0.05,
                         g.contentRect.y() + g.contentRect.height() * 0.05 * 16 / 9);
      // The margin of 4 keeps the probe off the slot's edge. In a circular popup the corner is cut
      // away, so its mark is not looked for.
      if (QRectF(slot.x() + 4, slot.y() + 4, slot.width() - 8, slot.height() - 8).contains(mark) &&
          !(instruction.zIndex > 0 && instruction.shape.kind() == LayoutSourceShape::Kind::circle)) {
        ++marksSeen;
        // Agreement alone would also hold if both drawings flipped or shifted the picture in the
        // same way. The brightness shows that the marked corner really is where the geometry puts
        // it.
        EXPECT_GT(test::luminance(preview.pixel(mark.toPoint())), 200) << "the marked corner";
        EXPECT_LE(colourDistance(preview.pixel(mark.toPoint()), exported.pixel(mark.toPoint())), 10);
      }
    }
  }
  // Counted over all cases, so the test can't pass with the marks skipped throughout.
  EXPECT_GE(marksSeen, 5);
}

TEST(CanvasMatchesExport, PopupCircleEdgeIsAntialiased) {
  test::ShownCanvas canvas({360, 640});
  const CompositionState c = popup(PopupPosition::bottomRight, PopupSize::large, PopupShape::circle);
  canvas.view.setInputs(liveInputs(c));
  const QImage preview = canvas.grabCanvas();
  const LayoutInstructions layout(c, kCanvas);
  // The popup is the last instruction of the layout. The scan runs along its middle row, where the
  // circle touches the left side of its frame and the edge is crossed head-on.
  const Rect popupFrame = layout.sources.back().frame.standardized();
  const int y = static_cast<int>(popupFrame.midY());
  // The reference colours are taken 3 pixels before and 6 pixels after the edge, outside the five
  // pixels that are scanned.
  const QRgb outside = preview.pixel(static_cast<int>(popupFrame.minX()) - 3, y);
  const QRgb inside = preview.pixel(static_cast<int>(popupFrame.minX()) + 6, y);
  int between = 0;
  for (int x = static_cast<int>(popupFrame.minX()) - 2; x <= static_cast<int>(popupFrame.minX()) + 2; ++x) {
    const QRgb p = preview.pixel(x, y);
    // A pixel counts when it clearly differs from both sides. A hard edge has no such pixel, as
    // each one matches either the outside or the inside.
    if (colourDistance(p, outside) > 12 && colourDistance(p, inside) > 12) ++between;
  }
  EXPECT_GE(between, 1) << "a blended edge pixel";
  // Four pixels in from both sides is still outside any circle with a radius above about 14. The
  // wide tolerance is needed because both points lie within the reach of the popup's shadow.
  const QRgb corner = preview.pixel(static_cast<int>(popupFrame.minX()) + 4, static_cast<int>(popupFrame.minY()) + 4);
  EXPECT_LE(colourDistance(corner, preview.pixel(static_cast<int>(popupFrame.minX()) - 30,
                                                 static_cast<int>(popupFrame.minY()) - 30)),
            40)
      << "the circle's bounding corner shows the primary source, not the popup";
}

}  // namespace
}  // namespace vorna
