#pragma once

// The workspace screen's bench: the real screen on the test X server around a real workspace
// model (the export tests' package of recorded videos, scripted file choosers), driven
// through its window with QTest and read back with grab().

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>

#include "support/WidgetGrabs.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "workspace/ExportWorkspaceSupport.hpp"
#include "workspace/SourceBindings.hpp"

namespace vorna::test {

class WorkspaceScreenTest : public ExportModelTest {
 protected:
  void TearDown() override {
    screen.reset();
    model.reset();
  }

  // Shows the screen of `model` (kept in `model`) as its own window of `size`.
  RecordingWorkspaceView& show(std::unique_ptr<RecordingWorkspaceModel> m, std::function<void()> onReturnHome = {},
                               QSize size = {1001, 801}) {
    applyVornaStyle(*qApp);
    model = std::move(m);
    screen = std::make_unique<RecordingWorkspaceView>(*model, std::move(onReturnHome));
    applyDarkPalette(*screen);
    screen->resize(size);
    screen->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    screen->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    return *screen;
  }

  QWindow* window() const { return screen->windowHandle(); }
  QPoint inScreen(const QWidget& widget, QPoint local) const { return widget.mapTo(screen.get(), local); }
  QPoint centreOf(const QWidget& widget) const { return inScreen(widget, widget.rect().center()); }
  void clickAt(QPoint point) {
    QTest::mouseMove(window(), point);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, point);
  }
  void click(const QWidget& widget) { clickAt(centreOf(widget)); }
  void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window(), static_cast<Qt::Key>(k), modifiers);
  }
  QImage grab() const { return screen->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Binds the test server's display, as the screen's own source list offers it, to slot 1,
  // its live picture taken as available; false where the list never came or holds no display.
  bool bindTestDisplayToSlot1() {
    auto refresh = model->sources().refreshSourceOptions();
    if (!QTest::qWaitFor([&] { return refresh.isReady(); }, 10000)) return false;
    const CaptureSourceOptions& options = model->sources().sourceOptions();
    const auto display = std::find_if(options.begin(), options.end(), [](const CaptureSourceOption& o) {
      return o.kind == SourceKind::displayCapture;
    });
    if (display == options.end()) return false;
    model->setSource1(bindingForOption(*display, SourceID::source1, model->source1()));
    model->previews().setLivePreviewUnavailableSourceIDs({});
    return true;
  }

  std::unique_ptr<RecordingWorkspaceModel> model;
  std::unique_ptr<RecordingWorkspaceView> screen;
};

}  // namespace vorna::test
