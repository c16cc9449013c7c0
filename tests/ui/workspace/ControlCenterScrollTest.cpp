// The control center's scroll area on the workspace screen at the window sizes a creator
// meets: what sits at the edge of its shown part is drawn whole.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <vector>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/InversionButton.hpp"
#include "ui/style/VornaPalette.hpp"
#include "workspace/SourceBindings.hpp"

namespace vorna::test {
namespace {

class ControlCenterScrollTest : public WorkspaceScreenTest {
 protected:
  // The workspace after a take, with the test server's display in slot 1, in `state`.
  void showWithDisplay(QSize size, RecordingState state) {
    show(recordedModel(timelineOf({4})), {}, size);
    auto refresh = model->sources().refreshSourceOptions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresh.isReady(); }, 10000));
    const CaptureSourceOptions& options = model->sources().sourceOptions();
    const auto display = std::find_if(options.begin(), options.end(), [](const CaptureSourceOption& o) {
      return o.kind == SourceKind::displayCapture;
    });
    ASSERT_NE(display, options.end());
    model->setSource1(bindingForOption(*display, SourceID::source1, model->source1()));
    model->setRecordingState(state);
    QTest::qWait(100);
  }
  ControlCenterView& panel() const { return screen->controlCenter(); }
  QWidget& viewport() const { return *panel().scrollArea()->viewport(); }
  QScrollBar& scrollBar() const { return *panel().scrollArea()->verticalScrollBar(); }
};

// The round inversion button floats over the centre of the two source cards. Where the
// scroll position leaves that centre out of view (at 1,280 x 800 it falls on the bottom edge
// of the scroll area when the screen opens), the button, its shadow and its ring stay whole
// inside the scroll area, at the edge of the cards' shown part, for as long as that part has
// room for it.
TEST_F(ControlCenterScrollTest, TheInversionButtonIsWholeAtEveryScrollPosition) {
  struct Case {
    const char* what;
    QSize size;
    RecordingState state;
  };
  const Case cases[] = {
      {"1280 x 800, idle", {1280, 800}, RecordingState::idle},
      {"1280 x 800, recording", {1280, 800}, RecordingState::recording},
      {"1000 x 700, paused", {1000, 700}, RecordingState::paused},
      {"1440 x 900, idle", {1440, 900}, RecordingState::idle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    showWithDisplay(c.size, c.state);
    InversionButton& button = *panel().inversionButton();
    ASSERT_TRUE(button.isVisible());
    const QRect cards = panel().sourcePair()->rect();

    // The scroll positions, 7 pixels apart, at which the button is cut.
    std::vector<int> cut;
    for (int value = 0;; value = std::min(value + 7, scrollBar().maximum())) {
      scrollBar().setValue(value);
      const QRect inViewport(button.mapTo(&viewport(), QPoint(0, 0)), button.size());
      const QRect cardsShown =
          QRect(panel().sourcePair()->mapTo(&viewport(), cards.topLeft()), cards.size()).intersected(viewport().rect());
      if (cardsShown.height() >= button.height() && !cardsShown.contains(inViewport)) cut.push_back(value);
      if (value == scrollBar().maximum()) break;
    }
    EXPECT_TRUE(cut.empty()) << "cut at " << cut.size() << " positions, the first scrolled by " << cut.front();

    // As the screen opens: the ring's bottom shows inside the scroll area.
    scrollBar().setValue(0);
    const QImage image = grab();
    saveGrabForReview(image, QStringLiteral("control-center-top-%1x%2").arg(c.size.width()).arg(c.size.height()));
    const QRectF circle = button.circleRect();
    const QPoint bottom = button.mapTo(screen.get(), QPointF(circle.center().x(), circle.bottom() - 1).toPoint());
    const QRect shown(viewport().mapTo(screen.get(), QPoint(0, 0)), viewport().size());
    ASSERT_TRUE(shown.contains(bottom)) << "the circle's bottom is in view";
    // The ring (the accent over the dark disc) against the panel's background.
    int ring = 0;
    for (int dy = -2; dy <= 1; ++dy) {
      const QRgb p = image.pixel(bottom + QPoint(0, dy));
      ring = std::max(ring, qGreen(p) - qRed(p));
    }
    EXPECT_GT(ring, 25) << "the ring is drawn at the circle's bottom";

    screen.reset();
    model.reset();
  }
}

}  // namespace
}  // namespace vorna::test
