/*
 * Plays mouse gestures on a shown canvas and checks which slot reports a new framing position,
 * with what value, and when the drag ends. Events are mapped from canvas to widget points and sent
 * to the view, which answers through a callback. The harness records the answer, writes it into
 * its own composition and hands the inputs back, so the view receives its own report as new input
 * in the middle of a drag. Changes a test makes to the inputs reach the view only through apply.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "CanvasTestSupport.hpp"

namespace vorna {
namespace {

using test::boundSource;

struct Report {
  SourceID slot;
  SourceFramePosition position;
  bool ended;
};

// A 50/50 canvas of 360 x 640 whose top slot shows a 16:9 display filled into 360 x 320:
// a horizontal overflow of (568.9 - 360) / 2 = 104.4 points and none vertically. Like the
// workspace, the host stores every reported position in the live composition.
struct DragHarness {
  test::ShownCanvas canvas{{360, 640}};
  PreviewCanvasInputs inputs;
  std::vector<Report> reports;
  int deselects = 0;
  // A position of 1 is a shift by the whole overflow, so a drag of d points changes it by d /
  // kOverflow: 10 points give 10 / 104.4, about 0.096.
  static constexpr double kOverflow = (320 * 16.0 / 9.0 - 360) / 2;

  DragHarness() {
    CompositionState c;
    c.setPercent(SplitValue::fifty, SourceID::source1);
    c.source1Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
    inputs = test::plainInputs(c);
    inputs.source1 = boundSource(SourceID::source1, SourceKind::displayCapture, "Display");
    inputs.source2 = boundSource(SourceID::source2, SourceKind::cameraCapture, "Camera");
    // The callback captures `this`, so a harness must stay where it was built. It also calls
    // setInputs while the view is still handling the mouse event.
    inputs.onFramePositionChange = [this](SourceID slot, SourceFramePosition position, bool ended) {
      reports.push_back({slot, position, ended});
      inputs.composition.framing(slot).position = position;
      apply();
    };
    inputs.onDeselectShape = [this] { ++deselects; };
    apply();
  }
  void apply() { canvas.view.setInputs(inputs); }

  void press(QPointF p) { QTest::mousePress(&canvas.view, Qt::LeftButton, {}, canvas.toWidget(p)); }
  void moveTo(QPointF p) { QTest::mouseMove(&canvas.view, canvas.toWidget(p)); }
  void release(QPointF p) { QTest::mouseRelease(&canvas.view, Qt::LeftButton, {}, canvas.toWidget(p)); }
};

TEST(FramingDrag, UnderTwoPointsIsAClick) {
  DragHarness h;
  h.press({180, 160});
  // One point along each axis is a distance of about 1.41, short of the two points that start a
  // drag.
  h.moveTo({181, 161});
  h.release({181, 161});
  EXPECT_TRUE(h.reports.empty());
  EXPECT_EQ(h.deselects, 1) << "a click clears the shape selection";
}

TEST(FramingDrag, FollowsThePointerFromTheStartAndEndsOnce) {
  DragHarness h;
  h.press({180, 160});
  h.moveTo({190, 160});
  h.moveTo({210, 163});
  h.release({232, 170});
  ASSERT_EQ(h.reports.size(), 3u);
  const double ox = DragHarness::kOverflow;
  // The distances are taken from the press at x = 180: 10, 30 and 52, the last from the release,
  // which reports its own point. Added to the stored position, the second would wrongly come to
  // 40.
  const double expected[] = {10 / ox, 30 / ox, 52 / ox};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(h.reports[i].slot, SourceID::source1);
    EXPECT_NEAR(h.reports[i].position.x, expected[i], 1e-9) << "from the drag's start, not the stored position";
    EXPECT_EQ(h.reports[i].position.y, 0) << "no vertical overflow";
    EXPECT_EQ(h.reports[i].ended, i == 2);
  }
  EXPECT_EQ(h.deselects, 0) << "a drag is not a click";

  // The next drag starts where this one ended, and clamps at the overflow's end.
  h.press({100, 100});
  // The stored position is about 0.5 by now and the move adds 3, far past the end of the range at
  // 1.
  h.moveTo({100 + 3 * ox, 100});
  h.release({100 + 3 * ox, 100});
  EXPECT_EQ(h.reports.back().position.x, 1);
  EXPECT_TRUE(h.reports.back().ended);
}

TEST(FramingDrag, InertBlocksReportNothing) {
  const struct {
    const char* what;
    void (*change)(PreviewCanvasInputs&);
  } cases[] = {
      {"no callback", [](PreviewCanvasInputs& i) { i.onFramePositionChange = nullptr; }},
      {"hidden", [](PreviewCanvasInputs& i) { i.composition.source1Visible = false; }},
      {"unbound", [](PreviewCanvasInputs& i) { i.source1 = SourceDefinition::placeholder(SourceID::source1); }},
      {"unavailable", [](PreviewCanvasInputs& i) { i.isSource1Unavailable = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a harness of its own, so no position or report carries over from the case
    // before.
    DragHarness h;
    c.change(h.inputs);
    h.apply();
    h.press({180, 160});
    h.moveTo({220, 160});
    h.release({240, 160});
    EXPECT_TRUE(h.reports.empty());
  }
}

TEST(FramingDrag, RecordedMediaDragsEvenWithoutASource) {
  DragHarness h;
  h.inputs.source1 = SourceDefinition::placeholder(SourceID::source1);
  h.inputs.source1PlaybackClip = SourcePlaybackClip{};  // no ratio: 1
  // The zoom makes the picture larger than the slot both ways, so this drag moves x and y
  // together, unlike those at normal zoom.
  h.inputs.composition.source1Zoom = ZoomLevel::twoHundred;
  h.apply();
  h.press({180, 160});
  h.moveTo({200, 180});
  h.release({200, 180});
  // One report is for the move and one for the release at the same point.
  ASSERT_EQ(h.reports.size(), 2u);
  // Filled to 360 x 360 and zoomed to 720 x 720 in 360 x 320: overflows 180 and 200.
  EXPECT_NEAR(h.reports.back().position.x, 20.0 / 180, 1e-9);
  EXPECT_NEAR(h.reports.back().position.y, 20.0 / 200, 1e-9);
}

TEST(FramingDrag, APopupTakesTheDragOverTheBlockBeneath) {
  DragHarness h;
  h.inputs.composition.popup =
      PopupState{SourceID::source1, SourceID::source2, PopupPosition::center, PopupSize::large, PopupShape::circle};
  h.inputs.composition.source2Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  // The zoom gives the popup's picture overflow to drag within.
  h.inputs.composition.source2Zoom = ZoomLevel::oneFifty;
  h.apply();
  h.press({180, 320});
  h.moveTo({190, 320});
  h.release({190, 320});
  ASSERT_FALSE(h.reports.empty());
  EXPECT_EQ(h.reports.front().slot, SourceID::source2);
  // This corner lies outside the centred circle. The reports of both gestures share one list, so
  // the first is read with front() and the later one with back().
  h.press({20, 20});
  h.moveTo({30, 20});
  h.release({30, 20});
  EXPECT_EQ(h.reports.back().slot, SourceID::source1) << "outside the popup, the primary";
}

TEST(FramingDrag, ClicksPassThroughTheCountdownAndGuides) {
  DragHarness h;
  h.inputs.recordCountdownValue = 2;
  h.inputs.showsSafeZones = true;
  h.apply();
  // One click lands in each slot, and each must clear the selection exactly once.
  QTest::mouseClick(&h.canvas.view, Qt::LeftButton, {}, h.canvas.toWidget({180, 50}));
  EXPECT_EQ(h.deselects, 1);
  QTest::mouseClick(&h.canvas.view, Qt::LeftButton, {}, h.canvas.toWidget({180, 600}));
  EXPECT_EQ(h.deselects, 2);
}

}  // namespace
}  // namespace vorna
