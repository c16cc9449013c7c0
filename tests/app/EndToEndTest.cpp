/*
 * Takes the assembled application through a user's session on a test X server, with a tray that
 * can dock, click and read the status item. Both tests click Create Project, open the popover from
 * the tray and go home again; the first leaves its project empty and expects it gone, the second
 * records into it and expects it listed. Screens and popover change through the event loop, so
 * bounded waits join the steps. home(), workspace() and menuBar().popover() are asked afresh after
 * a change, because they answer null while their part is not there.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <algorithm>

#include "EndToEndFixture.hpp"
#include "ShellTestSupport.hpp"
#include "app/home/HomeScreen.hpp"
#include "app/menubar/MenuBarPopover.hpp"
#include "app/menubar/MenuBarPopoverParts.hpp"
#include "app/menubar/MenuBarStatusIcon.hpp"
#include "app/menubar/TrayStatusItem.hpp"
#include "app/menubar/VornaMenuBarController.hpp"
#include "app/menubar/VornaMenuBarPopoverView.hpp"
#include "app/shell/VornaApplication.hpp"
#include "app/shell/VornaMainWindow.hpp"
#include "support/TempDir.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna::test {
namespace {

TEST_F(EndToEndTest, HomeCreateProjectTrayPopoverAndBackHome) {
  start();
  ASSERT_NE(home(), nullptr);
  saveGrabForReview(app->window(), QStringLiteral("shell-home"));
  EXPECT_TRUE(tray->icons().empty()) << "no item while no project is open";

  // Create Project: the workspace replaces the home screen, and the tray shows the project.
  QTest::mouseClick(home()->createButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 5000));
  // The window id is what the tray knows the item by, for its geometry and its pixels; 0 stands
  // for none docked.
  const xcb_window_t item = dockedItem();
  ASSERT_NE(item, 0u);
  QTest::qWait(100);
  saveGrabForReview(app->window(), QStringLiteral("shell-workspace"));
  const auto* trayItem = static_cast<TrayStatusItem*>(menuBar().statusItem());
  ASSERT_NE(trayItem, nullptr);
  EXPECT_TRUE(trayItem->trayIcon().toolTip().endsWith(QStringLiteral(" - Ready")));

  // A click on the item opens the popover under it; a click elsewhere closes it.
  const QRect place = tray->iconGeometry(item);
  tray->click(place.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return menuBar().popover() && menuBar().popover()->isVisible(); }, 3000));
  // bottom() is the last row inside the icon, so the popover starts on the row right after it: an
  // icon at y 0 and 24 high has bottom 23 and puts the popover at 24.
  EXPECT_EQ(menuBar().popover()->y(), place.bottom() + 1);
  saveGrabForReview(*menuBar().popover(), QStringLiteral("shell-popover"));
  tray->click(QPoint(300, 700));
  ASSERT_TRUE(QTest::qWaitFor([&] { return menuBar().popover() == nullptr; }, 3000));

  // Home with the popover open: it closes first, then the item goes and home lists the
  // library again, where the project without recorded content is gone.
  QTest::qWait(400);
  tray->click(place.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return menuBar().popover() && menuBar().popover()->isVisible(); }, 3000));
  QTest::qWait(100);
  // The result is dropped and the popover is checked without a wait, so it must close within the
  // call itself; the switch to home follows in the event loop.
  static_cast<void>(app->rootView().returnHome());
  EXPECT_EQ(menuBar().popover(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home() != nullptr; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tray->icons().empty(); }, 5000));
  QTest::qWait(200);
  EXPECT_TRUE(home()->projects().empty());
  // is_empty throws when the folder does not exist, so Projects has to stay and only the package
  // inside it goes.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "data" / "Vorna" / "Projects")) << "its package is gone too";

  // The next project docks an item of its own.
  QTest::mouseClick(home()->createButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 5000));
  EXPECT_NE(dockedItem(), 0u);
  QTest::mouseClick(&workspace()->header().logo(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home() != nullptr; }, 10000));
}

TEST_F(EndToEndTest, RecordAndPauseFromThePopoverThenHomeListsTheProject) {
  start();
  QTest::mouseClick(home()->createButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 5000));
  // Used only up to the pause: the click on the logo takes the workspace away, and no line after
  // it touches the model.
  RecordingWorkspaceModel& model = *app->rootView().model();
  // The test X server's display as source 1, chosen through the model (the picker path is the
  // full end-to-end test's), without the countdown.
  ASSERT_TRUE(bindDisplayWithoutCountdown(model));

  const xcb_window_t item = dockedItem();
  ASSERT_NE(item, 0u);
  const QRect place = tray->iconGeometry(item);
  tray->click(place.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return menuBar().popover() && menuBar().popover()->isVisible(); }, 3000));
  // The reference stays in use until the pause is checked, so recording and pausing must leave the
  // popover open.
  VornaMenuBarPopoverView& popover = menuBar().popover()->content();
  ASSERT_TRUE(QTest::qWaitFor([&] { return popover.recordButton()->isEnabled(); }, 5000));
  EXPECT_FALSE(popover.pauseButton()->isEnabled());
  // Chips count from 0 and sources from 1, so chip 0 stands for source 1.
  EXPECT_EQ(popover.chip(0)->toolTip(),
            QStringLiteral("Source 1: ") + QString::fromStdString(model.source1().displayName));

  QTest::mouseClick(popover.recordButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.recordingState() == RecordingState::recording; }, 10000))
      << model.captureStatus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return popover.pauseButton()->isEnabled(); }, 3000));
  EXPECT_FALSE(popover.recordButton()->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // The sampled pixel has to lie within the status dot; a change to the icon's layout or
        // size needs a new point here.
        return tray->iconPixel(item, {17, 5}).rgb() == statusDotColor(RecordingState::recording).rgb();
      },
      3000));
  // Gives the take its length: about 1.5 seconds pass here, which leaves room over the 1.0 that
  // the duration on the home screen must exceed.
  QTest::qWait(1500);
  QTest::mouseClick(popover.pauseButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.recordingState() == RecordingState::paused; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return popover.stateBlock()->label() == QStringLiteral("Paused"); }, 3000));
  const auto* trayItem = static_cast<TrayStatusItem*>(menuBar().statusItem());
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return trayItem->trayIcon().toolTip().endsWith(QStringLiteral(" - Paused")); }, 3000));

  QTest::mouseClick(&workspace()->header().logo(), Qt::LeftButton);
  EXPECT_EQ(menuBar().popover(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home() != nullptr; }, 15000));
  // The fresh home screen lists the library once it is shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return home()->projects().size() == 1; }, 5000)) << "the recorded project is kept";
  EXPECT_GT(home()->projects().front().duration, 1.0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tray->icons().empty(); }, 5000));
}

}  // namespace
}  // namespace vorna::test
