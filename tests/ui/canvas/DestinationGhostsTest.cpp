// Where the canvas shows a source going: the popup destination ghost of a running
// transition and the ghosts of a pending range edit, as values and as drawn.
#include <gtest/gtest.h>

#include "CanvasTestSupport.hpp"
#include "document/LayoutTransition.hpp"
#include "ui/canvas/DestinationGhosts.hpp"

namespace vorna {
namespace {

using test::luminance;

// A 9:16 canvas whose numbers the expected rectangles below are worked from: a 50/50 split gives
// two slots of 360 x 320 that meet at y = 320, with centres at y = 160 and y = 480.
constexpr Size kCanvas{360, 640};

// The share belongs to source1, the upper slot, and source2 takes the rest: seventyFive gives
// source1 a height of 480 and source2 the 160 below it, while hundred leaves source2 no slot.
CompositionState stacked(SplitValue top) {
  CompositionState c;
  c.setPercent(top, SourceID::source1);
  return c;
}

// source1 fills the canvas and source2 is the raised one. The size is fixed, so two results with
// the same shape differ in nothing but the popup's place.
CompositionState withPopup(PopupPosition position, PopupShape shape = PopupShape::roundedRectangle) {
  CompositionState c;
  c.popup = PopupState{SourceID::source1, SourceID::source2, position, PopupSize::medium, shape};
  return c;
}

TimelineAction actionAt(double t, TimelineActionType type) { return {Uuid::random(), t, std::move(type)}; }

// The workspace's inputs while a paused take shows the timeline at `t`.
PreviewCanvasInputs timelineInputs(const CompositionState& base, std::vector<TimelineAction> actions, double t) {
  // `base` is both the live composition and the timeline's fallback, so a time before the first
  // action still has a layout to resolve to. Both flags are on here because the ghost needs both;
  // a test that wants it gone switches one off.
  PreviewCanvasInputs inputs = test::plainInputs(base);
  TimelineProject timeline;
  timeline.duration = 20;
  timeline.actions = std::move(actions);
  inputs.timeline = timeline;
  inputs.timelineFallbackComposition = base;
  inputs.previewTimestamp = t;
  inputs.usesTimelineResolvedLayout = true;
  inputs.showsTransitionPreview = true;
  return inputs;
}

// Sources are in drawing order, so the last one is the raised source of a popup or the lower slot
// of a split. The composition must show at least one source, since back() of an empty list is
// undefined.
Rect lastFrame(const CompositionState& composition) {
  return LayoutInstructions(composition, kCanvas).sources.back().frame;
}

TEST(PopupDestinationGhost, OutlinesWhereTheRaisedSourceSettles) {
  test::ShownCanvas canvas({360, 640});
  const CompositionState topLeft = withPopup(PopupPosition::topLeft);
  const CompositionState bottomRight = withPopup(PopupPosition::bottomRight);
  // The change starts at 5.0 and the preview stands at 5.07, early in the move, so the popup is
  // still near the top left while the ghost already lies at the bottom right. The eased value fits
  // smoothstep at a quarter of the way: 3 x 0.25² - 2 x 0.25³ = 0.15625.
  PreviewCanvasInputs inputs =
      timelineInputs(topLeft, {actionAt(5.0, TimelineActionType::popup(bottomRight.popup))}, 5.07);
  canvas.view.setInputs(inputs);
  ASSERT_TRUE(canvas.view.popupDestinationGhost());
  EXPECT_EQ(canvas.view.popupDestinationGhost()->frame, lastFrame(bottomRight));
  EXPECT_EQ(canvas.view.popupDestinationGhost()->sourceID, SourceID::source2);
  EXPECT_DOUBLE_EQ(easedTransitionProgress(0.07), 0.15625);
  const Rect from = lastFrame(topLeft);
  const Rect to = lastFrame(bottomRight);
  const Rect shown = canvas.view.displayedLayout().sources.back().frame;
  EXPECT_NEAR(shown.x(), from.x() + (to.x() - from.x()) * 0.15625, 1e-9) << "the popup a fraction of the way";
  EXPECT_NEAR(shown.y(), from.y() + (to.y() - from.y()) * 0.15625, 1e-9);

  // Drawn: dashes along the ghost's left edge, where only the placeholder was before.
  const QImage drawn = canvas.grabCanvas();
  // Sixty pixels of one column are sorted by brightness. Both counts need a lower bound: a solid
  // line would leave nothing dark, and a missing line nothing bright.
  int bright = 0;
  int dark = 0;
  for (int y = static_cast<int>(to.midY()) - 30; y < static_cast<int>(to.midY()) + 30; ++y)
    (luminance(drawn.pixel(static_cast<int>(to.minX()), y)) > 150 ? bright : dark)++;
  EXPECT_GT(bright, 15) << "white dashes";
  EXPECT_GT(dark, 10) << "with gaps";
  test::saveGrabForReview(drawn, "popup-ghost");

  // The end of the transition is exclusive, so 5.28 has no ghost any more; 5.5 lies well after it
  // and 4.9 before the action.
  for (double t : {5.28, 5.5, 4.9}) {
    inputs.previewTimestamp = t;
    canvas.view.setInputs(inputs);
    EXPECT_FALSE(canvas.view.popupDestinationGhost()) << t;
  }
  // The time goes back to where the ghost was seen, and each flag is then switched off with the
  // other one on, so each proves to be needed by itself.
  inputs.previewTimestamp = 5.07;
  inputs.showsTransitionPreview = false;
  canvas.view.setInputs(inputs);
  EXPECT_FALSE(canvas.view.popupDestinationGhost());
  inputs.showsTransitionPreview = true;
  inputs.usesTimelineResolvedLayout = false;
  canvas.view.setInputs(inputs);
  EXPECT_FALSE(canvas.view.popupDestinationGhost());
}

TEST(PopupDestinationGhost, OnlyWhenTheRaisedSourceMoves) {
  // Every case starts from the same halves. At 75 % the lower slot's top edge moves from 320 to
  // 480, which gives the ghost 0, 480, 360 x 160; at 100 % source2 has no slot to arrive in.
  const CompositionState half = stacked(SplitValue::fifty);
  const struct {
    const char* what;
    TimelineActionType change;
    std::optional<Rect> ghost;
  } cases[] = {
      {"zoom only", TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneFifty), std::nullopt},
      {"visibility never transitions", TimelineActionType::visibility(SourceID::source2, false), std::nullopt},
      {"second slot's edge moves", TimelineActionType::layout(stacked(SplitValue::seventyFive)),
       Rect(0, 480, 360, 160)},
      {"into a single slot", TimelineActionType::layout(stacked(SplitValue::hundred)), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PreviewCanvasInputs inputs = timelineInputs(half, {actionAt(5.0, c.change)}, 5.1);
    SortedTimelineActions actions(inputs.timeline->actions);
    // The layout must be resolved at the timestamp held in the inputs, 5.1, because the ghost is
    // judged against what is displayed at that moment.
    const LayoutInstructions current = actions.resolvedLayout(5.1, half, kCanvas);
    const auto ghost = popupDestinationGhost(inputs, actions, current, kCanvas);
    ASSERT_EQ(ghost.has_value(), c.ghost.has_value());
    if (ghost) {
      EXPECT_EQ(ghost->frame, *c.ghost);
    }
  }
}

TEST(PopupDestinationGhost, FramesDifferByMoreThanHalfAPoint) {
  // The limit itself still counts as equal: 0.5 is no difference, 0.51 is one. A rectangle from
  // (10, 10) with sizes of -10 covers the same area as one from (0, 0) with sizes of 10, and a
  // height off by 0.6 is enough alone.
  EXPECT_FALSE(framesDiffer({0, 0, 10, 10}, {0.5, 0, 10, 10}));
  EXPECT_TRUE(framesDiffer({0, 0, 10, 10}, {0.51, 0, 10, 10}));
  EXPECT_FALSE(framesDiffer({10, 10, -10, -10}, {0, 0, 10, 10})) << "sizes made non-negative";
  EXPECT_TRUE(framesDiffer({0, 0, 10, 10}, {0, 0, 10, 10.6}));
}

// The live composition stays at `before` while the edit is pending; the target is known to the
// overlay alone.
PreviewCanvasInputs rangeEdit(TimelineActionLane lane, const CompositionState& before, const CompositionState& target) {
  PreviewCanvasInputs inputs = test::plainInputs(before);
  inputs.rangeEditDestinationOverlay = RangeEditDestinationOverlay{lane, before, target};
  return inputs;
}

TEST(RangeEditGhosts, OnePerChangedSlotWithLabelAndConnector) {
  CompositionState zoomed = stacked(SplitValue::fifty);
  zoomed.source2Zoom = ZoomLevel::oneFifty;
  CompositionState left = stacked(SplitValue::fifty);
  // The two framings differ only in the horizontal position, from one end of its range to the
  // other, so the connector runs level from left to right.
  left.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {-1, 0}};
  CompositionState right = left;
  right.source1Framing.position = {1, 0};
  CompositionState hidden = stacked(SplitValue::fifty);
  hidden.source1Visible = false;
  const Size wide{400, 400 * 16.0 / 9.0};

  // An empty connector is an expectation too: a zoom or a visibility change leaves the slot where
  // it is, so there is no path to draw.
  struct Expected {
    std::string id;
    std::string label;
    std::optional<GhostConnector> connector;
  };
  // Layout connectors join the slot's centres before and after. From 50 to 75 %, source1 goes from
  // y = 160 to 480 / 2 = 240, and source2 from 480 to 480 + 160 / 2 = 560. A slot found on only
  // one side of the edit gets no ghost, so going to or from 100 % leaves source1 alone, between
  // 160 and 320.
  const struct {
    const char* what;
    PreviewCanvasInputs inputs;
    Size canvas;
    std::vector<Expected> ghosts;
  } cases[] = {
      {"zoom of slot 2",
       rangeEdit(TimelineActionLane::zoom(SourceID::source2), stacked(SplitValue::fifty), zoomed),
       kCanvas,
       {{"source2-zoom-source2", "150%", std::nullopt}}},
      {"framing across a 400-point slot",
       rangeEdit(TimelineActionLane::framing(SourceID::source1), left, right),
       wide,
       {{"source1-framing-source1", "Framing",
         GhostConnector{{200 - 128, wide.height / 4}, {200 + 128, wide.height / 4}}}}},
      {"hiding slot 1",
       rangeEdit(TimelineActionLane::visibility(SourceID::source1), stacked(SplitValue::fifty), hidden),
       kCanvas,
       {{"source1-visibility-source1", "Hidden", std::nullopt}}},
      {"layout 50/50 to 75/25",
       rangeEdit(TimelineActionLane::layout(), stacked(SplitValue::fifty), stacked(SplitValue::seventyFive)),
       kCanvas,
       {{"source1-layout", "Layout", GhostConnector{{180, 160}, {180, 240}}},
        {"source2-layout", "Layout", GhostConnector{{180, 480}, {180, 560}}}}},
      {"a slot the before layout lacks",
       rangeEdit(TimelineActionLane::layout(), stacked(SplitValue::hundred), stacked(SplitValue::fifty)),
       kCanvas,
       {{"source1-layout", "Layout", GhostConnector{{180, 320}, {180, 160}}}}},
      {"a slot the target lacks",
       rangeEdit(TimelineActionLane::layout(), stacked(SplitValue::fifty), stacked(SplitValue::hundred)),
       kCanvas,
       {{"source1-layout", "Layout", GhostConnector{{180, 160}, {180, 320}}}}},
      {"popup lane",
       rangeEdit(TimelineActionLane::popup(), stacked(SplitValue::fifty), withPopup(PopupPosition::center)),
       kCanvas,
       {{"source1-popup", "Popup", GhostConnector{{180, 160}, {180, 320}}}, {"source2-popup", "Popup", {}}}},
      {"no change",
       rangeEdit(TimelineActionLane::layout(), stacked(SplitValue::fifty), stacked(SplitValue::fifty)),
       kCanvas,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto ghosts = rangeEditDestinationGhosts(c.inputs, c.canvas);
    // The sizes must agree before the loop indexes both lists. Ghosts are compared by position, so
    // their order, source1 before source2, is checked as well.
    ASSERT_EQ(ghosts.size(), c.ghosts.size());
    for (std::size_t i = 0; i < ghosts.size(); ++i) {
      EXPECT_EQ(ghosts[i].id(), c.ghosts[i].id);
      EXPECT_EQ(laneLabel(ghosts[i]), c.ghosts[i].label);
      // The table leaves this connector empty, so the loop has to go on before the presence of a
      // connector is compared.
      if (c.ghosts[i].id == "source2-popup") continue;  // moves to the popup's rectangle
      const auto connector = ghostConnector(ghosts[i]);
      ASSERT_EQ(connector.has_value(), c.ghosts[i].connector.has_value());
      if (!connector) continue;
      EXPECT_NEAR(connector->start.x, c.ghosts[i].connector->start.x, 1e-9);
      EXPECT_NEAR(connector->start.y, c.ghosts[i].connector->start.y, 1e-9);
      EXPECT_NEAR(connector->end.x, c.ghosts[i].connector->end.x, 1e-9);
      EXPECT_NEAR(connector->end.y, c.ghosts[i].connector->end.y, 1e-9);
    }
  }
  EXPECT_TRUE(rangeEditDestinationGhosts(test::plainInputs(), kCanvas).empty());
}

TEST(RangeEditGhosts, LabelsSitAboveTheBoxWithinTheCanvas) {
  // The label's centre is 12 points above the box's top, but never higher than y = 12: a top at 6
  // would give -6. At the canvas's left edge it is pushed right, from 20 to 28 and from 10 to 20.
  // A negative width is turned round first, so 200 with -100 is centred at 150.
  const struct {
    Rect box;
    Point centre;
  } cases[] = {
      {{0, 100, 40, 50}, {28, 88}},
      {{0, 100, 20, 50}, {20, 88}},
      {{100, 6, 80, 50}, {140, 12}},
      {{200, 300, -100, 40}, {150, 288}},
  };
  for (const auto& c : cases) {
    const Point p = laneLabelCenter(c.box);
    EXPECT_DOUBLE_EQ(p.x, c.centre.x);
    EXPECT_DOUBLE_EQ(p.y, c.centre.y);
  }
}

TEST(RangeEditGhosts, DrawnAsDashedBoxesConnectorsAndLabels) {
  test::ShownCanvas canvas({360, 640});
  PreviewCanvasInputs inputs =
      rangeEdit(TimelineActionLane::layout(), stacked(SplitValue::fifty), stacked(SplitValue::seventyFive));
  // An even grey of the slot's own size covers it without any green, and its luminance of 40 stays
  // far below the 150 asked of the white dot, so whatever passes the checks was drawn by the
  // ghosts.
  const QImage grey = [] {
    QImage image(360, 320, QImage::Format_RGB32);
    image.fill(QColor(40, 40, 40));
    return image;
  }();
  inputs.source1 = test::boundSource(SourceID::source1, SourceKind::displayCapture, "Display");
  inputs.source2 = test::boundSource(SourceID::source2, SourceKind::displayCapture, "Display");
  inputs.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, grey};
  inputs.source2PreviewFrame = LiveSourcePreviewFrame{SourceID::source2, grey};
  canvas.view.setInputs(inputs);
  ASSERT_EQ(canvas.view.rangeEditDestinationGhosts().size(), 2u);
  const QImage drawn = canvas.grabCanvas();
  test::saveGrabForReview(drawn, "range-ghosts");
  // Green has to lead both other channels. White and grey have three equal channels and fail, so
  // dots, text and pictures are not counted as accent.
  const auto isAccent = [](QRgb p) { return qGreen(p) > qRed(p) + 60 && qGreen(p) > qBlue(p) + 30; };

  // The connector of slot 1 from (180, 160) to (180, 240): dashes and gaps.
  int on = 0;
  int off = 0;
  // The samples stop 15 pixels short of both ends, which keeps the connector's dots out of the
  // dash count.
  for (int y = 175; y < 225; ++y) (isAccent(drawn.pixel(180, y)) ? on : off)++;
  EXPECT_GT(on, 10);
  EXPECT_GT(off, 10);
  EXPECT_TRUE(isAccent(drawn.pixel(180, 240))) << "the end dot";
  EXPECT_GT(luminance(drawn.pixel(180, 160)), 150) << "the white start dot";

  // Slot 2's label capsule 12 points above its box.
  int capsule = 0;
  // Slot 2's target box starts at y = 480, so the label's centre is at 468. The row crosses x =
  // 180, the box's middle; x = 100 on the same row lies outside the capsule.
  for (int x = 150; x < 210; ++x) capsule += isAccent(drawn.pixel(x, 468)) ? 1 : 0;
  EXPECT_GT(capsule, 10) << "the label's capsule";
  EXPECT_FALSE(isAccent(drawn.pixel(100, 468)));

  // A zoom of slot 2 alone: its box's top edge at y = 320 is dashed, 6 on and 5 off (round
  // caps shorten the gaps), over a faint fill.
  CompositionState zoomed = stacked(SplitValue::fifty);
  zoomed.source2Zoom = ZoomLevel::oneFifty;
  inputs.rangeEditDestinationOverlay =
      RangeEditDestinationOverlay{TimelineActionLane::zoom(SourceID::source2), stacked(SplitValue::fifty), zoomed};
  canvas.view.setInputs(inputs);
  const QImage box = canvas.grabCanvas();
  // A hundred pixels of 6 on and 5 off would give about 55 and 45; the caps move some from the
  // gaps to the dashes, hence the uneven bounds of 40 and 10.
  on = off = 0;
  for (int x = 40; x < 140; ++x) (isAccent(box.pixel(x, 320)) ? on : off)++;
  EXPECT_GT(on, 40);
  EXPECT_GT(off, 10);
  EXPECT_FALSE(isAccent(box.pixel(100, 400))) << "the fill is faint";
  EXPECT_FALSE(isAccent(box.pixel(180, 160))) << "no connector";

  // Ghosts follow the current inputs, so taking the overlay away removes them at the next
  // setInputs.
  inputs.rangeEditDestinationOverlay.reset();
  canvas.view.setInputs(inputs);
  EXPECT_TRUE(canvas.view.rangeEditDestinationGhosts().empty());
}

}  // namespace
}  // namespace vorna
