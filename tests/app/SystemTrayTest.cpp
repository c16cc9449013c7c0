#include <gtest/gtest.h>

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <chrono>

#include "ShellTestSupport.hpp"
#include "XEmbedTrayHost.hpp"
#include "app/menubar/MenuBarPopover.hpp"
#include "app/menubar/MenuBarStatusIcon.hpp"
#include "app/menubar/TrayStatusItem.hpp"
#include "app/menubar/VornaMenuBarController.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/TempDir.hpp"
#include "support/UnansweringService.hpp"

namespace vorna::test {
namespace {

bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

// The real tray item (QSystemTrayIcon) docked in a tray the test runs, clicked for real.
// The tray lives as long as the suite, as a desktop's tray outlives the application: Qt
// keeps to the tray it found first.
class SystemTrayTest : public TempDirTest {
 protected:
  static void SetUpTestSuite() { trayHost = new XEmbedTrayHost; }
  static void TearDownTestSuite() {
    delete trayHost;
    trayHost = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(tray.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));
  }

  // Qt may replace the window it docks first (when it picks the tray's visual): the icon is
  // the one docked window once the docking has settled.
  xcb_window_t waitForOneIcon() {
    if (!QTest::qWaitFor([&] { return tray.icons().size() == 1; }, 5000)) return 0;
    QTest::qWait(300);
    if (!QTest::qWaitFor([&] { return tray.icons().size() == 1; }, 5000)) return 0;
    return tray.icons().front();
  }

  static XEmbedTrayHost* trayHost;
  XEmbedTrayHost& tray = *trayHost;
  ModelServices services{dir / "Movies"};
  TrayStatusItemHost host;
  VornaMenuBarController controller{host};
};

XEmbedTrayHost* SystemTrayTest::trayHost = nullptr;

TEST_F(SystemTrayTest, OneDockedItemWithTooltipAndTheStatesDotWhileAProjectIsOpen) {
  auto model = services.makeModel();
  ProjectMetadata metadata = model->projectMetadata();
  metadata.projectName = "Tray Project";
  model->setProjectMetadata(metadata);
  controller.attach(*model);
  const xcb_window_t icon = waitForOneIcon();
  ASSERT_NE(icon, 0u);
  auto* item = static_cast<TrayStatusItem*>(controller.statusItem());
  EXPECT_EQ(item->trayIcon().toolTip(), QStringLiteral("Vorna - Tray Project - Ready"));

  for (RecordingState state : {RecordingState::idle, RecordingState::recording, RecordingState::paused,
                               RecordingState::countdown, RecordingState::exporting}) {
    model->setRecordingState(state);
    controller.refresh();
    const QColor expected = statusDotColor(state);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return near(tray.iconPixel(icon, {17, 5}), expected);
        },
        3000))
        << statusStateLabel(state).toStdString() << ": " << tray.iconPixel(icon, {17, 5}).name().toStdString();
  }

  controller.detach(model.get());
  EXPECT_TRUE(QTest::qWaitFor([&] { return tray.icons().empty(); }, 5000));
  // The next project docks a new item.
  controller.attach(*model);
  EXPECT_NE(waitForOneIcon(), 0u);
}

TEST_F(SystemTrayTest, ClickOpensThePopoverUnderTheItemAndASecondOrAnOutsideClickClosesIt) {
  auto model = services.makeModel();
  controller.attach(*model);
  const xcb_window_t icon = waitForOneIcon();
  ASSERT_NE(icon, 0u);
  const QRect place = tray.iconGeometry(icon);
  ASSERT_FALSE(place.isEmpty()) << icon << " " << tray.icons().size();

  tray.click(place.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller.popover() && controller.popover()->isVisible(); }, 3000));
  MenuBarPopover* popover = controller.popover();
  EXPECT_EQ(popover->geometry().top(), place.bottom() + 1);
  EXPECT_TRUE(popover->geometry().contains(QPoint(place.center().x(), popover->y() + 1)));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(popover->geometry()));

  // A second click on the item closes it and does not open it again.
  tray.click(place.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller.popover() == nullptr; }, 3000));
  QTest::qWait(400);
  EXPECT_EQ(controller.popover(), nullptr);

  // "Show Controls", for trays that only open the item's menu, does the same as a click.
  QTest::qWait(400);
  auto* item = static_cast<TrayStatusItem*>(controller.statusItem());
  ASSERT_EQ(item->contextMenu().actions().size(), 1);
  EXPECT_EQ(item->contextMenu().actions().front()->text(), QStringLiteral("Show Controls"));
  item->contextMenu().actions().front()->trigger();
  ASSERT_NE(controller.popover(), nullptr);
  item->contextMenu().actions().front()->trigger();
  EXPECT_EQ(controller.popover(), nullptr);

  // Open again, then click elsewhere on the screen.
  tray.click(place.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller.popover() && controller.popover()->isVisible(); }, 3000));
  tray.click(QPoint(200, 900));
  EXPECT_TRUE(QTest::qWaitFor([&] { return controller.popover() == nullptr; }, 3000));
}

// The desktop's StatusNotifierWatcher that hangs (a service on a private bus that owns its name
// and answers nothing): asking for the status area costs no wait, and leaves none, without
// ever asking Qt, whose own check would wait 25 s a call.
TEST(TrayStatusItemHostTest, AWatcherThatNeverAnswersHoldsUpNothingAndLeavesNoStatusArea) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  UnansweringService watcher(bus.connect(QStringLiteral("tray")), {QStringLiteral("org.kde.StatusNotifierWatcher")});
  ASSERT_TRUE(watcher.ownsNames());
  const std::chrono::milliseconds answerWait(300);
  const auto before = std::chrono::steady_clock::now();
  TrayStatusItemHost host(bus.connect(QStringLiteral("vorna")), answerWait);
  int changes = 0;
  host.onAvailabilityChange([&] { ++changes; });
  EXPECT_FALSE(host.isAvailable());
  EXPECT_LT(std::chrono::steady_clock::now() - before, answerWait) << "the start waited for the watcher";
  ASSERT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 10000));
  EXPECT_FALSE(host.watcherAnswered());
  EXPECT_FALSE(host.isAvailable());
  EXPECT_EQ(watcher.callsTaken(), QStringList{QStringLiteral("Introspect")});
}

}  // namespace
}  // namespace vorna::test
