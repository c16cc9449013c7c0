/*
 * Puts a main window around a root view and checks its title, its minimum size, the entries of its
 * menu and how the update item follows the update manager. A test makes the manager first and
 * hands it to makeWindow, which gives the same manager to the root view and the window. The update
 * item is brought up to date when the menu is about to open, so the tests emit that signal or open
 * the menu before they read the item.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "ShellTestSupport.hpp"
#include "UpdateTestFixture.hpp"
#include "app/home/HomeScreen.hpp"
#include "app/shell/VornaMainWindow.hpp"
#include "app/shell/VornaRootView.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "workspace/FileRevealer.hpp"

namespace vorna::test {
namespace {

// Drops the paths it is given, so that a root view can be built without a test reaching the
// desktop's file manager.
struct NoRevealer final : FileRevealer {
  void reveal(const std::vector<std::filesystem::path>&) override {}
};

// The revealer and the status item host are fixture members, so they outlive the window, which is
// a local of the test body.
class MainWindowTest : public UpdateTestFixture {
 protected:
  std::unique_ptr<VornaMainWindow> makeWindow(VornaUpdateManager& manager) {
    // The library lives under the fixture's own directory, away from the user's projects. The
    // model, close and workspace callbacks stay empty: these tests stay on the home screen, and
    // one that opens a project has to fill them in.
    auto* root = new VornaRootView({.updateManager = manager,
                                    .info = info,
                                    .revealer = revealer,
                                    .statusItems = statusItems,
                                    .libraryStore = std::make_shared<ProjectLibraryStore>(
                                        std::make_shared<PosixFileSystem>(), dir.path() / "Vorna"),
                                    .makeModel = {},
                                    .closeProject = {},
                                    .makeWorkspacePage = {}});
    return std::make_unique<VornaMainWindow>(root, manager, info);
  }

  NoRevealer revealer;
  RecordingStatusItemHost statusItems;
};

TEST_F(MainWindowTest, IsTitledVornaAndOpensOnTheHomeScreen) {
  // Declared before the window, so that it is destroyed after it; the window and its root view are
  // both built on this manager.
  auto manager = makeManager();
  auto window = makeWindow(*manager);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Vorna"));
  ASSERT_NE(window->rootView().homeScreen(), nullptr);
  // The home screen's minimum (980 x 680) is the window's, below the menu bar.
  EXPECT_GE(window->minimumWidth(), HomeScreen::kMinimumWidth);
  EXPECT_GE(window->minimumHeight(), HomeScreen::kMinimumHeight);
  // Checked apart from the window's own minimum, because the menu bar takes height too: with a bar
  // of 24, say, a window 680 high would leave the home screen only 656.
  EXPECT_GE(window->rootView().height(), HomeScreen::kMinimumHeight);
}

TEST_F(MainWindowTest, VornaMenuHoldsAboutCheckForUpdatesAndQuit) {
  auto manager = makeManager();
  auto window = makeWindow(*manager);
  QMenu* menu = window->appMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), QStringLiteral("Vorna"));
  QStringList titles;
  for (QAction* action : menu->actions()) {
    // Separators are actions as well, with no text to compare, so they are left out of the list.
    if (!action->isSeparator()) titles << action->text();
  }
  EXPECT_EQ(titles, (QStringList{QStringLiteral("About Vorna"), QStringLiteral("Check for Updates..."),
                                 QStringLiteral("Quit Vorna")}));
  EXPECT_EQ(window->quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST_F(MainWindowTest, CheckForUpdatesFollowsTheManagerWhenTheMenuOpens) {
  // With a feed and a key: enabled; while a check runs: disabled; without a feed: disabled.
  publish(feedWith(QStringLiteral("1.4")));
  auto manager = makeManager();
  manager->configureUpdaterIfNeeded();
  auto window = makeWindow(*manager);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Showing the root view starts the silent check; the item is disabled while it runs.
  emit window->appMenu()->aboutToShow();
  EXPECT_FALSE(window->checkForUpdatesAction()->isEnabled());
  ASSERT_TRUE(waitForCheck(*manager));
  // The signal is sent again because the item's state is taken when the menu opens, not when the
  // check ends.
  emit window->appMenu()->aboutToShow();
  EXPECT_TRUE(window->checkForUpdatesAction()->isEnabled());

  // A check started from the item itself must disable it in the same way as the silent one.
  window->checkForUpdatesAction()->trigger();
  emit window->appMenu()->aboutToShow();
  EXPECT_FALSE(window->checkForUpdatesAction()->isEnabled());
  ASSERT_TRUE(waitForCheck(*manager));
  emit window->appMenu()->aboutToShow();
  EXPECT_TRUE(window->checkForUpdatesAction()->isEnabled());

  EXPECT_EQ(window->checkForUpdatesAction()->text(), QStringLiteral("Check for Updates..."));
}

// A build without an update feed (a distribution's package): the greyed item says that the
// package manager updates Vorna, in the words a screen reader reads out for it.
TEST_F(MainWindowTest, WithoutAnUpdateFeedTheGreyedItemSaysThePackageManagerUpdatesVorna) {
  // Removed before the manager and the window are made, since the window is handed info when it is
  // built.
  info.remove(AppInfoKey::updateFeedUrl);
  auto unconfigured = makeManager();
  auto window = makeWindow(*unconfigured);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QMenu* menu = window->appMenu();
  // popup() returns at once, where exec() would hold the test until the menu closed.
  menu->popup(window->mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QAction* item = window->checkForUpdatesAction();
  EXPECT_FALSE(item->isEnabled());
  EXPECT_EQ(item->text(), VornaMainWindow::updatedByPackageManagerText);
  EXPECT_TRUE(item->statusTip().contains(QStringLiteral("package manager"))) << item->statusTip().toStdString();

  QAccessibleInterface* menuInterface = QAccessible::queryAccessibleInterface(menu);
  ASSERT_NE(menuInterface, nullptr);
  QAccessibleInterface* read = nullptr;
  // The entry is found by its action and not by a fixed index, which would break when entries or
  // separators are added.
  for (int i = 0; i < menuInterface->childCount(); ++i) {
    QAccessibleInterface* child = menuInterface->child(i);
    if (child && child->object() == item) read = child;
  }
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->role(), QAccessible::MenuItem);
  EXPECT_TRUE(read->state().disabled);
  // The comparison is case-sensitive: the item's name has capitals here, while the status tip
  // above has "package manager" in small letters.
  EXPECT_TRUE(read->text(QAccessible::Name).contains(QStringLiteral("Package Manager")))
      << read->text(QAccessible::Name).toStdString();
  menu->hide();
}

}  // namespace
}  // namespace vorna::test
