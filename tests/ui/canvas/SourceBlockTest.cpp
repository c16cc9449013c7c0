/*
 * Checks one source slot's block twice over: by what its helper functions return and by the pixels
 * it leaves on a canvas. The helper tests fill a SourceBlockValues by hand and compare the icon,
 * texts, aspect ratio, outline or drag result with fixed expectations. The values point at
 * definitions, clips and frames held as locals in each test, so those have to outlive the calls.
 * The tests further down pass whole PreviewCanvasInputs to a shown canvas, grab it and compare
 * brightness or green levels between states.
 */
#include <gtest/gtest.h>

#include "CanvasTestSupport.hpp"
#include "ui/canvas/SourceBlock.hpp"
#include "ui/style/SymbolIcons.hpp"

namespace vorna {
namespace {

using test::boundSource;
using test::luminance;

// Sets the zoom level and its scale from the same argument, so the two cannot disagree in a test.
// Fields not named here keep their defaults.
LayoutRenderInstruction slotInstruction(Rect frame, ZoomLevel zoom = ZoomLevel::oneHundred) {
  LayoutRenderInstruction i;
  i.frame = frame;
  i.zoomLevel = zoom;
  i.zoomScale = zoomFactor(zoom);
  return i;
}

TEST(SourceBlock, PlaceholderByState) {
  const SourceDefinition unbound = SourceDefinition::placeholder(SourceID::source1);
  const SourceDefinition display = boundSource(SourceID::source1, SourceKind::displayCapture, "Studio Display");
  const SourceDefinition window = boundSource(SourceID::source1, SourceKind::windowCapture, "Editor");
  const SourceDefinition camera = boundSource(SourceID::source1, SourceKind::cameraCapture, "FaceTime HD");
  // An unbound slot reads the same whether or not it is marked unavailable. A bound but
  // unavailable one keeps the icon of its kind and loses its name and figures.
  const struct {
    const char* what;
    const SourceDefinition* source;
    bool unavailable;
    const char* icon;
    const char* title;
    const char* detail;
  } cases[] = {
      {"unbound", &unbound, false, "questionmark.video", "Select Source", "Missing input"},
      {"unbound, unavailable", &unbound, true, "questionmark.video", "Select Source", "Missing input"},
      {"display unavailable", &display, true, "display", "Source unavailable", "Unavailable input"},
      {"display", &display, false, "display", "Studio Display", "Display / 75% canvas / 125% zoom"},
      {"window", &window, false, "rectangle.on.rectangle", "Editor", "Window / 75% canvas / 125% zoom"},
      {"camera", &camera, false, "video", "FaceTime HD", "Camera / 75% canvas / 125% zoom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SourceBlockValues values;
    // The block is 480 high on a canvas of 640, which gives the 75% in the expected details; the
    // width of 360 does not enter into it.
    values.instruction = slotInstruction({0, 0, 360, 480}, ZoomLevel::oneTwentyFive);
    values.source = c.source;
    values.isUnavailable = c.unavailable;
    values.canvasHeight = 640;
    const SourceBlockPlaceholder p = sourceBlockPlaceholder(values);
    EXPECT_EQ(p.iconName, QString::fromLatin1(c.icon));
    // Comparing the name alone would pass for an icon that the symbol set cannot draw.
    EXPECT_TRUE(hasSymbol(p.iconName));
    EXPECT_EQ(p.title, QString::fromLatin1(c.title));
    EXPECT_EQ(p.detail, QString::fromLatin1(c.detail));
  }
}

TEST(SourceBlock, DetailPercentRoundsHalfAwayAndSurvivesNoCanvas) {
  const SourceDefinition display = boundSource(SourceID::source1, SourceKind::displayCapture, "D");
  const struct {
    double height;
    double canvasHeight;
    const char* detail;
  } cases[] = {
      {335, 1000, "Display / 34% canvas / 100% zoom"}, {664.9, 1000, "Display / 66% canvas / 100% zoom"},
      {480, 0, "Display / 0% canvas / 100% zoom"},     {0, 0, "Display / 0% canvas / 100% zoom"},
      {480, -0.0, "Display / 0% canvas / 100% zoom"},  {640, 640, "Display / 100% canvas / 100% zoom"},
  };
  for (const auto& c : cases) {
    SourceBlockValues values;
    values.instruction = slotInstruction({0, 0, 100, c.height});
    values.source = &display;
    values.canvasHeight = c.canvasHeight;
    EXPECT_EQ(sourceBlockDetailText(values), QString::fromLatin1(c.detail)) << c.height << " / " << c.canvasHeight;
  }
}

// One set of values is built up step by step, so the order of the assignments matters. From the
// unbound source on, each addition has to override what is already there: a clip without a ratio
// changes nothing, the 300 by 100 preview gives 3.0, and a clip with a ratio of 2.0 wins although
// the preview is still set.
TEST(SourceBlock, AspectRatioPreference) {
  const SourceDefinition unbound = SourceDefinition::placeholder(SourceID::source1);
  const SourceDefinition camera = boundSource(SourceID::source1, SourceKind::cameraCapture, "C");
  const SourceDefinition window = boundSource(SourceID::source1, SourceKind::windowCapture, "W");
  SourcePlaybackClip withRatio;
  withRatio.sourceAspectRatio = 2.0;
  SourcePlaybackClip withoutRatio;
  const LiveSourcePreviewFrame frame{SourceID::source1, QImage(300, 100, QImage::Format_RGB32)};

  SourceBlockValues v;
  v.source = &camera;
  EXPECT_DOUBLE_EQ(sourceBlockAspectRatio(v), 4.0 / 3.0);
  v.source = &window;
  EXPECT_DOUBLE_EQ(sourceBlockAspectRatio(v), 16.0 / 9.0);
  v.source = &unbound;
  EXPECT_DOUBLE_EQ(sourceBlockAspectRatio(v), 1.0);
  v.playbackClip = &withoutRatio;
  EXPECT_DOUBLE_EQ(sourceBlockAspectRatio(v), 1.0) << "a clip without a ratio on an unbound slot";
  v.previewFrame = &frame;
  EXPECT_DOUBLE_EQ(sourceBlockAspectRatio(v), 3.0);
  v.playbackClip = &withRatio;
  EXPECT_DOUBLE_EQ(sourceBlockAspectRatio(v), 2.0);
}

TEST(SourceBlock, CircleOutlineUsesTheShorterSide) {
  // The diameter is the shorter side, 100, and the circle is centred along the longer one: (200 -
  // 100) / 2 puts its left edge at 50.
  const QPainterPath circle = slotOutlinePath(LayoutSourceShape::circle(), QRectF(0, 0, 200, 100));
  EXPECT_EQ(circle.boundingRect(), QRectF(50, 0, 100, 100));
  // The radius is a fraction of the shorter side: 0.25 of 100 is 25. The point (3, 3) lies about
  // 31 from the corner's centre at (25, 25), so it falls outside the curve.
  const QPainterPath rounded = slotOutlinePath(LayoutSourceShape::roundedRectangle(0.25), QRectF(0, 0, 200, 100));
  EXPECT_FALSE(rounded.contains(QPointF(3, 3))) << "a corner of radius 25 is cut";
  EXPECT_TRUE(rounded.contains(QPointF(30, 30)));
}

TEST(SourceBlock, DragOverflowRule) {
  const SourceDefinition display = boundSource(SourceID::source1, SourceKind::displayCapture, "D");
  SourceBlockValues v;
  v.source = &display;
  v.instruction = slotInstruction({0, 0, 360, 640});
  v.instruction.framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  // A 16:9 picture filling a height of 640 is about 1137.8 wide, 777.8 more than the block. Half
  // of that lies beyond each side, so a drag of this length takes the position from 0 to its limit
  // of 1.
  const double ox = (640 * 16.0 / 9.0 - 360) / 2;  // 388.9
  EXPECT_NEAR(draggedFramePosition(v, {}, {ox, 0}, {360, 640}).x, 1.0, 1e-9);
  EXPECT_EQ(draggedFramePosition(v, {}, {ox * 3, 50}, {360, 640}), (SourceFramePosition{1, 0}))
      << "clamped; no vertical overflow";
  // Fitted into a width of 360, the picture is 202.5 high and stays inside the block on both axes.
  // With nothing to move, the drag has to return the starting position and not reset it to the
  // centre.
  v.instruction.framing.fitMode = SourceFitMode::fit;
  EXPECT_EQ(draggedFramePosition(v, {0.25, -0.5}, {80, 80}, {360, 640}), (SourceFramePosition{0.25, -0.5}))
      << "fit at zoom 100 has no overflow";
  EXPECT_EQ(draggedFramePosition(v, {0.25, -0.5}, {80, 80}, {0, 0}), (SourceFramePosition{0.25, -0.5}))
      << "an empty block divides by nothing";
}

// --- As drawn ---

struct BlockLook {
  double cornerLuminance;  // mean over a patch near the block's top-left corner
  double centreLuminance;
  // A single pixel inside the corner patch, kept as a colour so that the green channel can be read
  // by itself.
  QRgb corner;
};

// Replaces all inputs of the canvas before grabbing it, so one canvas can serve a series of states
// as long as each call passes complete inputs.
BlockLook lookOf(test::ShownCanvas& canvas, const PreviewCanvasInputs& inputs) {
  canvas.view.setInputs(inputs);
  const QImage image = canvas.grabCanvas();
  const auto mean = [&](QRect r) {
    double sum = 0;
    // QRect's right and bottom are the last pixels inside it, so the inclusive bounds visit
    // exactly width times height pixels, the number divided by below.
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) sum += luminance(image.pixel(x, y));
    return sum / (r.width() * r.height());
  };
  return {mean(QRect(6, 6, 20, 20)), mean(QRect(150, 230, 60, 20)), image.pixel(16, 16)};
}

// Source 1 takes the whole canvas, so the sampled patches fall on its block. Filling makes a wide
// preview reach the corners of the portrait block, where fitting would leave bands. The source
// stays unbound until a test binds it.
PreviewCanvasInputs singleSlot() {
  CompositionState c;
  c.setPercent(SplitValue::hundred, SourceID::source1);
  c.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  return test::plainInputs(c);
}

TEST(SourceBlockLook, VeilsDarkenByState) {
  test::ShownCanvas canvas({360, 640});
  // Bound but without a preview frame, this state draws the placeholder with no veil and is the
  // brightness the veiled states are measured against.
  PreviewCanvasInputs bound = singleSlot();
  bound.source1 = boundSource(SourceID::source1, SourceKind::displayCapture, "Display");
  const BlockLook available = lookOf(canvas, bound);

  PreviewCanvasInputs unbound = singleSlot();
  const BlockLook missing = lookOf(canvas, unbound);
  EXPECT_LT(missing.cornerLuminance, available.cornerLuminance - 5) << "the dimming veil";

  PreviewCanvasInputs unavailable = bound;
  unavailable.isSource1Unavailable = true;
  // Pure green has a green value of 255, so a preview frame drawn by mistake would show up clearly
  // in the corner pixel.
  QImage green(64, 36, QImage::Format_RGB32);
  green.fill(Qt::green);
  unavailable.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, green};
  const BlockLook gone = lookOf(canvas, unavailable);
  EXPECT_NEAR(gone.cornerLuminance, missing.cornerLuminance, 3) << "placeholder under the veil, not the frame";
  EXPECT_LT(qGreen(gone.corner), 200);

  PreviewCanvasInputs hidden = bound;
  hidden.composition.source1Visible = false;
  const BlockLook hiddenLook = lookOf(canvas, hidden);
  EXPECT_NEAR(hiddenLook.cornerLuminance, available.cornerLuminance * 0.55, 6) << "black at 0.45 over it";

  PreviewCanvasInputs hiddenFrame = bound;
  hiddenFrame.composition.source1Visible = false;
  hiddenFrame.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, green};
  const BlockLook hiddenLive = lookOf(canvas, hiddenFrame);
  // Black at 0.45 leaves 0.55 of what lies below: 255 becomes about 140.
  EXPECT_NEAR(qGreen(hiddenLive.corner), 255 * 0.55, 6);
  // Both patches show the same green under the same veil, so only the capsule can make one darker
  // than the other.
  EXPECT_LT(hiddenLive.centreLuminance, hiddenLive.cornerLuminance) << "the dark \"Hidden\" capsule in the centre";

  PreviewCanvasInputs live = bound;
  live.source1PreviewFrame = hiddenFrame.source1PreviewFrame;
  EXPECT_GT(qGreen(lookOf(canvas, live).corner), 245) << "the live frame itself";
}

TEST(SourceBlockLook, RaisedBlocksCastAShadowAndBaseBlocksDoNot) {
  test::ShownCanvas canvas({360, 640});
  CompositionState c;
  c.popup = PopupState{SourceID::source1, SourceID::source2, PopupPosition::center, PopupSize::medium,
                       PopupShape::roundedRectangle};
  PreviewCanvasInputs inputs = test::plainInputs(c);
  inputs.source1 = boundSource(SourceID::source1, SourceKind::displayCapture, "Display");
  // A plain white base makes the shadow the only thing that can darken the pixels sampled around
  // the popup.
  QImage white(64, 36, QImage::Format_RGB32);
  white.fill(Qt::white);
  inputs.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, white};
  inputs.composition.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  canvas.view.setInputs(inputs);
  const QImage image = canvas.grabCanvas();
  // The layout is computed again for the canvas size to find the popup's edges; the popup is the
  // last of the sources.
  const Rect popup = LayoutInstructions(c, {360, 640}).sources.back().frame;
  const int x = static_cast<int>(popup.midX());
  EXPECT_LT(luminance(image.pixel(x, static_cast<int>(popup.maxY()) + 6)), 235) << "shadow below the popup";
  EXPECT_GT(luminance(image.pixel(x, static_cast<int>(popup.minY()) - 30)), 250) << "none far above";
}

}  // namespace
}  // namespace vorna
