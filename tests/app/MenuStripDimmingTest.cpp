// The window's menu strip under the workspace's overlays: dimmed with the rest of the window
// and deaf to clicks, as the user sees it in a grab of the whole window.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "EndToEndFixture.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/workspace/WorkspaceOverlay.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna::test {
namespace {

TEST_F(EndToEndTest, TheMenuStripIsDimmedWithTheWindowUnderTheOverlays) {
  struct Case {
    const char* what;
    void (*present)(RecordingWorkspaceModel&, bool);
  };
  const Case cases[] = {
      {"recovery dialog",
       [](RecordingWorkspaceModel& m, bool shown) { m.restore().setIsRecoveryDialogPresented(shown); }},
      {"export result", [](RecordingWorkspaceModel& m, bool shown) { m.exports().setIsExportResultPresented(shown); }},
  };
  start();
  QTest::mouseClick(home()->createButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 5000));
  RecordingWorkspaceModel& model = *app->rootView().model();
  VornaMainWindow& window = app->window();
  QMenuBar* strip = window.menuBar();
  const auto grabWindow = [&] { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  // The brightest point of the strip's "Vorna" title, and a point of the workspace.
  const QImage clear = grabWindow();
  const QRect menuTitle =
      strip->actionGeometry(window.appMenu()->menuAction()).translated(strip->mapTo(&window, QPoint()));
  QPoint title = menuTitle.topLeft();
  for (int y = menuTitle.top(); y <= menuTitle.bottom(); ++y)
    for (int x = menuTitle.left(); x <= menuTitle.right(); ++x)
      if (qGray(clear.pixel(x, y)) > qGray(clear.pixel(title))) title = QPoint(x, y);
  ASSERT_GT(qGray(clear.pixel(title)), 150) << "the title is drawn";
  const QPoint page = workspace()->mapTo(&window, QPoint(workspace()->width() / 2, 6));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.present(model, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace()->isOverlayShown(); }, 2000));
    QTest::qWait(20);
    const QImage dimmed = grabWindow();
    saveGrabForReview(dimmed, QStringLiteral("shell-dimmed-") + QString::fromLatin1(c.what).replace(' ', '-'));
    const double kept = 1 - WorkspaceOverlay::kVeilOpacity;
    for (const QPoint point : {title, page}) {
      const QColor before(clear.pixel(point));
      const QColor after(dimmed.pixel(point));
      EXPECT_NEAR(after.red(), before.red() * kept, 2) << point.x() << "," << point.y();
      EXPECT_NEAR(after.green(), before.green() * kept, 2) << point.x() << "," << point.y();
      EXPECT_NEAR(after.blue(), before.blue() * kept, 2) << point.x() << "," << point.y();
    }
    // The menu does not open under the veil: a click where the user would click, through the
    // window.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, menuTitle.center());
    QTest::qWait(50);
    EXPECT_FALSE(window.appMenu()->isVisible());

    c.present(model, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace()->isOverlayShown(); }, 2000));
    EXPECT_LE(colourDistance(grabWindow().pixel(title), clear.pixel(title)), 1) << "bright again";
  }
}

}  // namespace
}  // namespace vorna::test
