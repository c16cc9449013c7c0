// The desktop services of the workspace on a real KDE Plasma session:
// - the screen kept from dimming and locking during a take, as KDE's power manager
//   (PowerDevil) sees it. PowerDevil dims the screen and turns it off after idle times unless
//   an inhibition of the screen's settings is held; KDE's portal backend hands it an
//   inhibition of suspend only, so the screen is kept awake through KDE's screen saver service
//   (KWin's screen locker), which passes an inhibition of the screen's settings on to
//   PowerDevil and keeps its own lock from coming;
// - the export folder chooser: it belongs to the window it was opened from, stays in front of
//   it when the window is clicked, and the window's input is never held back to be delivered
//   after the dialog has closed.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPushButton>
#include <QTest>
#include <iostream>

#include "KdeDesktop.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "ui/workspace/DBusSessionInhibitor.hpp"
#include "ui/workspace/FileDialogChoosers.hpp"
#include "ui/workspace/PortalFileChoosers.hpp"
#include "workspace/ExportWorkspaceSupport.hpp"

namespace vorna::test {
namespace {

// PowerDevil's policies: the session's sleep (1) and the screen's settings (4: dimming, turning
// the screen off).
constexpr uint kInterruptSession = 1;
constexpr uint kChangeScreenSettings = 4;

// Whether PowerDevil holds an inhibition of `policy` now, as KDE's battery applet asks it.
std::optional<bool> powerDevilInhibits(uint policy) {
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.Solid.PowerManagement.PolicyAgent"),
                                                     QStringLiteral("/org/kde/Solid/PowerManagement/PolicyAgent"),
                                                     QStringLiteral("org.kde.Solid.PowerManagement.PolicyAgent"),
                                                     QStringLiteral("HasInhibition"));
  call << policy;
  const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 10'000);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return std::nullopt;
  return answer.arguments().front().toBool();
}

class KdeDesktopInhibitTest : public ExportModelTest {
 protected:
  void SetUp() override {
    ExportModelTest::SetUp();
    ASSERT_EQ(powerDevilInhibits(kChangeScreenSettings), false) << "PowerDevil answers and holds nothing";
  }
  DBusSessionInhibitor inhibitor;
};

TEST_F(KdeDesktopInhibitTest, ATakeKeepsTheScreenFromDimmingAndLockingUntilItEnds) {
  modelInhibitor = &inhibitor;
  auto model = recordedModel(timelineOf({2.0}));
  model->setRecordingState(RecordingState::recording);
  // PowerDevil enforces an inhibition a few seconds after it was asked for it.
  ASSERT_TRUE(runEventsUntil([] { return powerDevilInhibits(kChangeScreenSettings) == true; }))
      << "the screen would dim and turn off during the take";
  EXPECT_EQ(powerDevilInhibits(kInterruptSession), true);
  EXPECT_TRUE(inhibitor.holdsScreenSaverCookie());
  EXPECT_TRUE(inhibitor.holdsPortalRequest()) << "the portal keeps the machine from sleeping";
  std::cout << "PowerDevil during the take: screen settings and sleep inhibited" << std::endl;

  model->setRecordingState(RecordingState::paused);
  EXPECT_FALSE(inhibitor.holdsScreenSaverCookie());
  EXPECT_TRUE(runEventsUntil([] { return powerDevilInhibits(kChangeScreenSettings) == false; }))
      << "the screen dims again after the take";
  EXPECT_TRUE(runEventsUntil([] { return powerDevilInhibits(kInterruptSession) == false; }));
}

using KdeDesktopFileChooserTest = TempDirTest;

// KDE Plasma 5.27's portal backend takes no Wayland parent for its file dialog: the chooser is
// Qt's own dialog there, modal over the window, which KWin keeps in front of it.
TEST_F(KdeDesktopFileChooserTest, TheChooserBelongsToTheWindowStaysInFrontAndNoInputIsHeldBack) {
  KdeDesktop desktop;
  ASSERT_TRUE(desktop.isReady()) << desktop.lastError().toStdString();
  // The application's window: a button over all of it counts the clicks that reach it.
  const QString title = QStringLiteral("Vorna with a chooser");
  QWidget window;
  window.setWindowTitle(title);
  window.resize(1000, 640);
  auto* button = new QPushButton(QStringLiteral("Meanwhile"), &window);
  button->setGeometry(0, 0, 1000, 640);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(runEventsUntil([&] { return window.isActiveWindow(); }));

  EXPECT_FALSE(PortalFileChoosers::portalAttachesDialogs());
  PortalFileChoosers choosers(std::make_unique<FileDialogChoosers>(&window));
  QCoro::Task<std::optional<std::filesystem::path>> choosing = choosers.chooseExportFolder(dir.path());
  EXPECT_FALSE(choosing.isReady()) << "the call returned before the dialog was answered";
  const QString caption = QString::fromUtf8(WorkspaceFileChoosers::kExportFolderTitle);
  const auto dialogShown = [&] { return !desktop.windows(caption).empty(); };
  ASSERT_TRUE(runEventsUntil(dialogShown)) << "the dialog never showed";
  runEventLoopFor(500);  // its list filled
  KWinWindow dialog = desktop.windows(caption).front();
  std::vector<KWinWindow> ours = desktop.windows(title);
  ASSERT_EQ(ours.size(), 1U);
  EXPECT_TRUE(dialog.transientFor.startsWith(title)) << "the dialog belongs to the window";
  EXPECT_GT(dialog.stackingIndex, ours.front().stackingIndex);

  // A click on the window beside the dialog: the dialog stays in front of it, and the window,
  // which the dialog is modal over, takes no click.
  const QRect beside = ours.front().frame.adjusted(40, 60, -40, -40);
  QPointF at(beside.left(), beside.center().y());
  if (dialog.frame.contains(at.toPoint())) at = QPointF(beside.center().x(), beside.bottom());
  ASSERT_FALSE(dialog.frame.contains(at.toPoint())) << "the dialog covers all of the window";
  ASSERT_TRUE(desktop.click(at)) << desktop.lastError().toStdString();
  runEventLoopFor(500);
  ASSERT_TRUE(dialogShown());
  dialog = desktop.windows(caption).front();
  ours = desktop.windows(title);
  EXPECT_GT(dialog.stackingIndex, ours.front().stackingIndex) << "the click put the dialog behind the window";
  EXPECT_EQ(clicks, 0);

  // The dialog answered from the keyboard (Escape): nothing chosen, and no input held back
  // reaches the window afterwards.
  if (!dialog.isActive) {
    ASSERT_TRUE(desktop.click(QPointF(dialog.frame.center().x(), dialog.frame.top() + 12)));
    ASSERT_TRUE(runEventsUntil([&] { return dialogShown() && desktop.windows(caption).front().isActive; }));
  }
  ASSERT_TRUE(desktop.pressKeys({KEY_ESC})) << desktop.lastError().toStdString();
  ASSERT_TRUE(runEventsUntil([&] { return choosing.isReady(); })) << "the dialog's answer never came";
  EXPECT_EQ(QCoro::waitFor(std::move(choosing)), std::nullopt);
  runEventLoopFor(500);
  EXPECT_EQ(clicks, 0) << "a click made while the dialog was open arrived after it closed";
  EXPECT_TRUE(runEventsUntil([&] { return window.isActiveWindow(); })) << "the window is active again";
}

}  // namespace
}  // namespace vorna::test
