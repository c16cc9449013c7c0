#pragma once

// The control center shown at 420 x 900 over a fake workspace, with helpers to change the
// inputs and to read the grab.

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>

#include "ControlsTestSupport.hpp"
#include "FakeControlCenterWorkspace.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"

namespace vorna::test {

struct ControlCenterFixture : ::testing::Test {
  FakeControlCenterWorkspace workspace;
  std::unique_ptr<ControlCenterView> view;

  void SetUp() override {
    useVornaStyle();
    view = std::make_unique<ControlCenterView>(workspace.binding());
    view->resize(420, 900);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  void TearDown() override {
    view.reset();
    workspace.settle();
  }

  RecordingControlsRow& row() { return *view->recordingRow(); }
  void apply(const std::function<void(ControlCenterInputs&)>& change) {
    change(workspace.inputs);
    view->refreshNow();
  }

  // The brightest luminance in `widget`'s rectangle of the panel's grab.
  double brightestIn(const QWidget& widget) {
    const QImage image = grabOf(*view);
    const QRect area(widget.mapTo(view.get(), QPoint(0, 0)), widget.size());
    double brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb p = image.pixel(x, y);
        brightest = std::max(brightest, 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p));
      }
    return brightest;
  }
};

}  // namespace vorna::test
