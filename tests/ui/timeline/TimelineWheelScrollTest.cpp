// Sideways wheel scrolling of the zoomed timeline: the rule in a table, then real wheel turns
// on the test X server and pixel-delta events sent to the window; the playhead's automatic
// scrolling at a visible width of 400; the time texts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <clocale>

#include "XTestPointer.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/timeline/TimelineScale.hpp"
#include "ui/timeline/TimelineTimeText.hpp"
#include "ui/timeline/TimelineWheelScroll.hpp"

namespace vorna::test {
namespace {

TEST(TimelineWheelScroll, OffsetsForDeltas) {
  struct Case {
    const char* what;
    TimelineWheelDelta delta;
    double offset, maxOffset;
    std::optional<double> expected;
  } cases[] = {
      {"a notch away from the user goes toward the start", {0, 1, false}, 100, 1000, 88},
      {"a notch toward the user goes toward the end", {0, -1, false}, 100, 1000, 112},
      {"a precise (3.4, 0.5) moves 3.4", {3.4, 0.5, true}, 100, 1000, 103.4},
      {"a tie goes to the horizontal delta", {2, -2, true}, 100, 1000, 102},
      {"vertical wins when larger", {1, -3, true}, 100, 1000, 103},
      {"held at the start, still consumed", {0, 1, false}, 5, 1000, 0},
      {"held at the end, still consumed", {0, -1, false}, 995, 1000, 1000},
      {"at the start already", {0, 1, false}, 0, 1000, 0},
  };
  for (const Case& c : cases) {
    const auto offset = wheelScrollOffset(c.delta, c.offset, c.maxOffset);
    ASSERT_TRUE(offset) << c.what;
    EXPECT_NEAR(*offset, *c.expected, 1e-9) << c.what;
  }
  struct Pass {
    const char* what;
    TimelineWheelDelta delta;
    double maxOffset;
  } passes[] = {
      {"0.05 precise", {0.05, 0, true}, 1000},
      {"-0.05 vertical", {0, -0.05, true}, 1000},
      {"a high-resolution wheel's sliver", {0, 5 / 120.0, false}, 1000},
      {"nothing to scroll", {0, 1, false}, 0},
      {"no delta", {0, 0, false}, 1000},
  };
  for (const Pass& p : passes) EXPECT_FALSE(wheelScrollOffset(p.delta, 100, p.maxOffset)) << p.what;

  const TimelineWheelDelta notch = timelineWheelDelta({}, {0, -120});
  EXPECT_FALSE(notch.precise);
  EXPECT_EQ(notch.dy, -1);
  const TimelineWheelDelta pixels = timelineWheelDelta({3, -2}, {0, -120});
  EXPECT_TRUE(pixels.precise);
  EXPECT_EQ(pixels.dx, 3);
  EXPECT_EQ(pixels.dy, -2);
}

TEST(TimelineWheelScroll, PlayheadAutoScrollAtAVisibleWidthOf400) {
  // Playing to the right from offset 0 with 1000 points to scroll.
  double offset = 0;
  std::vector<std::pair<double, double>> moves;  // playhead x, offset after
  for (double x : {200.0, 300.0, 310.0, 320.4, 320.8, 900.0, 1300.0, 1390.0}) {
    if (const auto target = playheadScrollTarget(x, offset, 400, 1000)) offset = *target;
    moves.emplace_back(x, offset);
  }
  const std::vector<std::pair<double, double>> expected = {
      {200, 0},      {300, 0},                     // nothing until 300
      {310, 10},     {320.4, 20.4},                // then held 100 before the right edge
      {320.8, 20.4},                               // a step of 0.4 is not applied
      {900, 600},    {1300, 1000},  {1390, 1000},  // stopping at the maximum
  };
  ASSERT_EQ(moves.size(), expected.size());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    EXPECT_NEAR(moves[i].second, expected[i].second, 1e-9) << "playhead at " << moves[i].first;
  }
}

TEST(TimelineTimeText, AgainstTheLaneAreaTables) {
  EXPECT_EQ(timeLabel(59.99), "00:59");
  EXPECT_EQ(timeLabel(60), "01:00");
  EXPECT_EQ(timeLabel(3725), "62:05");
  EXPECT_EQ(rangeSummary(12, 5, false), "Range edit 00:05 - 00:12 \u00B7 7.0s");
  // The process's locale is the user's (QApplication sets it): a German one keeps the point.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locales-all is installed";
  EXPECT_EQ(rangeSummary(12, 5.5, false), "Range edit 00:05 - 00:12 \u00B7 6.5s");
  std::setlocale(LC_ALL, previous.c_str());
}

// A zoomed view of a 600 s timeline with many lanes, so that the lanes scroll vertically too.
struct WheelView {
  TimelinePlaceholderView view;
  WheelView() {
    applyVornaStyle(*qApp);
    applyDarkPalette(view);
    TimelineViewInputs in;
    in.recordingState = RecordingState::paused;
    in.isEditable = true;
    in.timelineDuration = 600;
    in.elapsedTime = 600;
    in.segments = {{Uuid::random(), std::nullopt, 0, 600, 0}};
    in.laneSet.hasAudio = true;
    in.laneSet.showsPopupLane = true;
    in.laneSet.visibleGroups = {TimelineActionLaneGroup::zoom, TimelineActionLaneGroup::framing,
                                TimelineActionLaneGroup::visibility};
    view.setInputs(in);
    view.resize(1000, 340);
    view.show();
    view.toggleAllActionGroups();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  QScrollBar& horizontal() { return *view.area().horizontalScrollBar(); }
  QScrollBar& vertical() { return *view.area().verticalScrollBar(); }
  QWidget* viewport() { return view.area().viewport(); }
  QPoint overTrack() { return {viewport()->width() / 2, viewport()->height() - 40}; }
  QPoint overLabels() { return {10, viewport()->height() - 40}; }
  // Turns the real wheel and waits until Qt has delivered the turn.
  void turn(QPoint viewportPoint, int notches) {
    wheels = 0;
    turnWheelAt(viewport()->mapToGlobal(viewportPoint), notches);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wheels >= std::abs(notches); }, 2000)) << "the wheel turn arrived";
    QApplication::processEvents();
  }
  // Sends a pixel-delta event, as a touchpad does, to the window.
  void swipe(QPoint viewportPoint, QPoint pixels) {
    const QPoint inWindow = viewport()->mapTo(&view, viewportPoint);
    QWheelEvent event(inWindow, viewport()->mapToGlobal(viewportPoint), pixels, pixels * 4, Qt::NoButton,
                      Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(view.windowHandle(), &event);
  }
  int wheels = 0;
};

class WheelCounter final : public QObject {
 public:
  explicit WheelCounter(int& count) : count_(count) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Wheel) ++count_;
    return false;
  }

 private:
  int& count_;
};

TEST(TimelineWheelScroll, RealWheelAndTouchpad) {
  WheelView shown;
  WheelCounter counter(shown.wheels);
  qApp->installEventFilter(&counter);
  ASSERT_GT(shown.vertical().maximum(), 24) << "the lanes scroll vertically";

  // At zoom 0 the wheel is the lanes' vertical scrolling.
  shown.turn(shown.overTrack(), -1);
  EXPECT_EQ(shown.horizontal().value(), 0);
  EXPECT_GT(shown.vertical().value(), 0);
  shown.vertical().setValue(0);

  shown.view.setTimelineZoom(0.5);
  ASSERT_GT(shown.horizontal().maximum(), 100);
  shown.turn(shown.overTrack(), -1);
  EXPECT_EQ(shown.horizontal().value(), 12) << "toward the user: 12 points toward the end";
  shown.turn(shown.overTrack(), 1);
  EXPECT_EQ(shown.horizontal().value(), 0);
  shown.turn(shown.overTrack(), 1);
  EXPECT_EQ(shown.horizontal().value(), 0) << "held at the start";
  EXPECT_EQ(shown.vertical().value(), 0) << "consumed, not passed to the lanes";

  // Over the labels the wheel is the lanes' again.
  shown.turn(shown.overLabels(), -1);
  EXPECT_EQ(shown.horizontal().value(), 0);
  EXPECT_GT(shown.vertical().value(), 0);
  shown.vertical().setValue(0);

  // Touchpad deltas move by their points.
  shown.swipe(shown.overTrack(), {3, 0});
  EXPECT_EQ(shown.horizontal().value(), 3);
  shown.swipe(shown.overTrack(), {2, -2});
  EXPECT_EQ(shown.horizontal().value(), 5);
  shown.horizontal().setValue(shown.horizontal().maximum());
  shown.swipe(shown.overTrack(), {40, 0});
  EXPECT_EQ(shown.horizontal().value(), shown.horizontal().maximum()) << "held at the end";
  EXPECT_EQ(shown.vertical().value(), 0);
  qApp->removeEventFilter(&counter);
}

}  // namespace
}  // namespace vorna::test
