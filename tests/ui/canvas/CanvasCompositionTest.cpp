/*
 * Checks which layout the preview canvas displays and how it moves from one layout to the next.
 * Each test hands a full set of inputs to setInputs and then reads displayedLayout() or the pixels
 * of a grab. The cases cover the fitted 9:16 area, transitions resolved from the timeline, the
 * choice between timeline and live composition, and blends between live layouts. On the 360 x 640
 * canvas the height of the first source gives the split away: 75 % is 480, 50 % is 320 and 25 % is
 * 160.
 */
#include <gtest/gtest.h>

#include "CanvasTestSupport.hpp"
#include "document/TimelineProject.hpp"
#include "ui/canvas/CanvasLayoutResolver.hpp"

namespace vorna {
namespace {

using test::colourDistance;
using test::plainInputs;
using test::ShownCanvas;

// Whichever side runs out first decides. For 1000 x 1600 the height does, 1600 * 9 / 16 = 900; for
// 900 x 2000 the width does, 900 * 16 / 9 = 1600. The result is not rounded, so 2 x 3 gives a
// width of 1.6875, and a zero side makes both sides zero.
TEST(CanvasSize, LargestNineBySixteenThatFits) {
  const struct {
    Size offered;
    Size expected;
  } cases[] = {
      {{1000, 1600}, {900, 1600}}, {{900, 2000}, {900, 1600}}, {{360, 640}, {360, 640}},
      {{0, 640}, {0, 0}},          {{360, 0}, {0, 0}},         {{2, 3}, {1.6875, 3}},
  };
  for (const auto& c : cases) {
    const Size got = fittedCanvasSize(c.offered);
    EXPECT_NEAR(got.width, c.expected.width, 1e-9);
    EXPECT_NEAR(got.height, c.expected.height, 1e-9);
  }
}

// The fitted canvas is 900 wide, so 100 points remain and 50 go to each side.
TEST(PreviewCanvasView, OfferedThousandBySixteenHundredIsCentred) {
  ShownCanvas canvas({1000, 1600});
  EXPECT_EQ(canvas.view.canvasRect(), QRectF(50, 0, 900, 1600));
  canvas.view.setInputs(plainInputs());
  // Grabs the whole widget instead of the canvas alone: x = 20 lies in the free strip on the left,
  // x = 500 inside the canvas.
  const QImage widget = canvas.view.grab().toImage();
  EXPECT_LT(test::luminance(widget.pixel(20, 800)), test::luminance(widget.pixel(500, 800)))
      << "the free side is not part of the canvas";
}

// Builds on a default composition, so apart from the split two such actions differ in id and time
// alone.
TimelineAction layoutAt(double t, SplitValue source1Percent) {
  CompositionState c;
  c.setPercent(source1Percent, SourceID::source1);
  return {Uuid::random(), t, TimelineActionType::layout(c)};
}

// Two live pictures, red on top and blue below, make the boundary between the slots easy
// to find.
PreviewCanvasInputs redOverBlue(const CompositionState& composition) {
  PreviewCanvasInputs inputs = plainInputs(composition);
  inputs.source1 = test::boundSource(SourceID::source1, SourceKind::displayCapture, "Display");
  inputs.source2 = test::boundSource(SourceID::source2, SourceKind::cameraCapture, "Camera");
  // Overrides whatever framing the caller's composition had. With fill, the square pictures cover
  // their slots completely, so no empty margin can lie beside the boundary that is being probed.
  inputs.composition.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  inputs.composition.source2Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  QImage red(64, 64, QImage::Format_RGB32);
  red.fill(Qt::red);
  QImage blue(64, 64, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  inputs.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, red};
  inputs.source2PreviewFrame = LiveSourcePreviewFrame{SourceID::source2, blue};
  return inputs;
}

TEST(PreviewCanvasView, TransitionAtTenPointOneFourIsDrawnHalfway) {
  ShownCanvas canvas({360, 640});
  CompositionState base;
  base.setPercent(SplitValue::seventyFive, SourceID::source1);
  PreviewCanvasInputs inputs = redOverBlue(base);
  TimelineProject timeline;
  timeline.actions = {layoutAt(10.0, SplitValue::twentyFive)};
  inputs.timeline = timeline;
  // The only action is the first one, so the state before it has to come from the fallback. It
  // supplies the 75 % from which the transition starts.
  inputs.timelineFallbackComposition = base;
  inputs.usesTimelineResolvedLayout = true;
  inputs.previewTimestamp = 10.14;
  canvas.view.setInputs(inputs);

  const LayoutInstructions shown = canvas.view.displayedLayout();
  ASSERT_EQ(shown.sources.size(), 2u);
  EXPECT_NEAR(shown.sources[0].frame.height(), 320, 1e-6) << "halfway between 480 and 160";
  const QImage image = canvas.grabCanvas();
  // The probes lie 10 points above and 10 below the expected boundary at 320, so a boundary that
  // has drifted further than that shows the wrong colour.
  EXPECT_LT(colourDistance(image.pixel(180, 310), qRgb(255, 0, 0)), 8);
  EXPECT_LT(colourDistance(image.pixel(180, 330), qRgb(0, 0, 255)), 8);

  // Once the transition is over the target is drawn unchanged.
  inputs.previewTimestamp = 10.28;
  canvas.view.setInputs(inputs);
  EXPECT_NEAR(canvas.view.displayedLayout().sources[0].frame.height(), 160, 1e-6);
}

// Live, fallback and timeline use three different splits, 50, 100 and 25 %, so the height alone
// tells which of them was drawn.
TEST(PreviewCanvasView, TimelineLayoutNeedsAllFourConditions) {
  ShownCanvas canvas({360, 640});
  CompositionState live;
  live.setPercent(SplitValue::fifty, SourceID::source1);
  CompositionState fallback;
  fallback.setPercent(SplitValue::hundred, SourceID::source1);
  TimelineProject timeline;
  timeline.actions = {layoutAt(1.0, SplitValue::twentyFive)};

  PreviewCanvasInputs inputs = plainInputs(live);
  inputs.timeline = timeline;
  inputs.timelineFallbackComposition = fallback;
  inputs.previewTimestamp = 5;
  inputs.usesTimelineResolvedLayout = true;
  // First with all four conditions met. Without this check the rows below could pass on a canvas
  // that ignores the timeline altogether.
  canvas.view.setInputs(inputs);
  EXPECT_NEAR(canvas.view.displayedLayout().sources[0].frame.height(), 160, 1e-6) << "the timeline's 25 %";

  const struct {
    const char* what;
    void (*change)(PreviewCanvasInputs&);
  } missing[] = {
      {"not asked for", [](PreviewCanvasInputs& i) { i.usesTimelineResolvedLayout = false; }},
      {"no timeline", [](PreviewCanvasInputs& i) { i.timeline.reset(); }},
      {"no time", [](PreviewCanvasInputs& i) { i.previewTimestamp.reset(); }},
      {"no actions", [](PreviewCanvasInputs& i) { i.timeline->actions.clear(); }},
  };
  for (const auto& m : missing) {
    // Each row starts from a fresh copy of the complete inputs, so exactly one condition is
    // missing at a time.
    PreviewCanvasInputs changed = inputs;
    m.change(changed);
    canvas.view.setInputs(changed);
    EXPECT_NEAR(canvas.view.displayedLayout().sources[0].frame.height(), 320, 1e-6)
        << m.what << ": the live 50 %, never the fallback";
  }
}

TEST(PreviewCanvasView, LiveFramingWinsOverTheTimeline) {
  ShownCanvas canvas({360, 640});
  CompositionState live;
  live.source1Framing = {SourceFitMode::fill, SourceAnchor::leftCenter, {0.5, 0}};
  TimelineProject timeline;
  timeline.actions = {{Uuid::random(), 1.0,
                       TimelineActionType::framing(SourceID::source1, {SourceFitMode::fit, SourceAnchor::center, {}})}};
  // The framing action at 1 s lies before the preview time of 2 s and timeline layout is asked
  // for, so the timeline's framing is in force and has to be passed over on purpose.
  PreviewCanvasInputs inputs = plainInputs(live);
  inputs.timeline = timeline;
  inputs.previewTimestamp = 2;
  inputs.usesTimelineResolvedLayout = true;
  canvas.view.setInputs(inputs);
  for (const auto& instruction : canvas.view.displayedLayout().sources)
    EXPECT_EQ(instruction.framing,
              instruction.sourceID == SourceID::source1 ? live.source1Framing : live.source2Framing);
}

TEST(PreviewCanvasView, LayoutChangesBlendUnlessPlayingOrResized) {
  PreviewCanvasView view;
  // A blend long enough that any step of a loaded event loop lands within it.
  view.setAnimationDurations({60000, 180});
  view.resize(360, 640);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  CompositionState c;
  // The default split is the starting point of the first blend: 75 %, or 480 points.
  view.setInputs(plainInputs(c));

  c.setPercent(SplitValue::twentyFive, SourceID::source1);
  view.setInputs(plainInputs(c));
  EXPECT_TRUE(view.isLayoutAnimating());
  // The tolerance of 1 allows for the little time that passes between setInputs and this read.
  // Against a blend of 60000 ms that is a tiny part of the way from 480 to 160.
  EXPECT_NEAR(view.displayedLayout().sources[0].frame.height(), 480, 1) << "starts from what is on screen";
  // Runs the event loop until the height has left its start. Together with the next check this
  // catches both a blend that stands still and one that jumps to its end.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.displayedLayout().sources[0].frame.height() < 480; }, 20000));
  EXPECT_GT(view.displayedLayout().sources[0].frame.height(), 160) << "on its way";

  // A framing change starts nothing new and moves at once.
  PreviewCanvasInputs framed = plainInputs(c);
  framed.composition.source1Framing.position = {0.5, 0.5};
  view.setInputs(framed);
  // Read without turning the event loop, so the new position has to be in the displayed layout as
  // soon as setInputs returns.
  EXPECT_EQ(view.displayedLayout().sources[0].framing.position, (SourceFramePosition{0.5, 0.5}));

  // Playing: the layout jumps.
  PreviewCanvasInputs playing = plainInputs(c);
  playing.composition.setPercent(SplitValue::fifty, SourceID::source1);
  playing.isPlaybackPlaying = true;
  // The blend towards 25 % is still running here. Playing has to end it and put the new 50 % on
  // screen at once.
  view.setInputs(playing);
  EXPECT_FALSE(view.isLayoutAnimating());
  EXPECT_NEAR(view.displayedLayout().sources[0].frame.height(), 320, 1e-6);

  // A resize: no blend either.
  playing.isPlaybackPlaying = false;
  playing.composition.setPercent(SplitValue::seventyFive, SourceID::source1);
  view.setInputs(playing);
  // Makes sure a blend is under way again, as otherwise the resize below would have nothing to cut
  // short.
  EXPECT_TRUE(view.isLayoutAnimating());
  view.resize(180, 320);
  EXPECT_FALSE(view.isLayoutAnimating());
  // The target split is applied to the new size: 75 % of 320 is 240.
  EXPECT_NEAR(view.displayedLayout().sources[0].frame.height(), 240, 1e-6);
}

// Every optional overlay set here is on, so the drawing of each meets a canvas with next to no
// room: 3 x 2 leaves a width of 1.125. There is no expectation to check, since the test passes
// when grab() returns.
TEST(PreviewCanvasView, TinyAndEmptyCanvasesPaintWithoutFailing) {
  for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(3, 2), QSize(2, 200)}) {
    PreviewCanvasView view;
    view.setAnimationDurations(AnimationDurations::none());
    view.resize(size);
    PreviewCanvasInputs inputs = redOverBlue({});
    inputs.showsSafeZones = true;
    inputs.watermarkSettings.isVisible = true;
    inputs.recordCountdownValue = 3;
    view.setInputs(inputs);
    (void)view.grab();
  }
}

}  // namespace
}  // namespace vorna
