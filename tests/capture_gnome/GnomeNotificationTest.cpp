// The workspace's desktop notifications on the real GNOME Shell of the test session: an
// export that ends while another window is the active one shows GNOME's banner, whose "Show in
// Folder" has the file manager (a test's own org.freedesktop.FileManager1 on the session bus)
// show the exported file; while the workspace's window is the active one, no banner comes.
// What the banner shows is read from the monitor, as a user sees it.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "GnomeRemoteDesktop.hpp"
#include "GnomeScreen.hpp"
#include "support/BuildPaths.hpp"
#include "support/RecordingFileManager.hpp"
#include "ui/workspace/DBusFileRevealer.hpp"
#include "ui/workspace/DBusNotifier.hpp"
#include "ui/workspace/WorkspaceNotices.hpp"
#include "ui/workspace/WorkspaceScreenTestSupport.hpp"
#include "vorna/ApplicationId.hpp"

namespace vorna::test {
namespace {

// Installs the application's icon where the session's desktop looks for icons, as an install
// does: the banner shows it.
bool installAppIcon() {
  const std::filesystem::path icons =
      qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/icons/hicolor/scalable/apps";
  std::error_code error;
  std::filesystem::create_directories(icons, error);
  std::filesystem::copy_file(sourceFolder() + "/app/resources/vorna.svg",
                             icons / (std::string(kApplicationId) + ".svg"),
                             std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

// Turns the shell's notification banners on or off, as the notification settings do (the
// session's shell reads its settings from a key file that it follows).
bool showBanners(bool shown) {
  QProcess gsettings;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
  gsettings.setProcessEnvironment(environment);
  gsettings.start(QStringLiteral("gsettings"),
                  {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.notifications"),
                   QStringLiteral("show-banners"), shown ? QStringLiteral("true") : QStringLiteral("false")});
  return gsettings.waitForFinished(10'000) && gsettings.exitStatus() == QProcess::NormalExit &&
         gsettings.exitCode() == 0;
}

// The part of `shown` that differs from `before` in the monitor's top half under the top bar
// (where GNOME shows its banners; the bar's clock and hover do not count); empty when nothing
// there changed.
QRect changedArea(const QImage& before, const QImage& shown) {
  if (before.size() != shown.size()) return {};
  const int underTopBar = static_cast<int>(40 * gnomeSessionScale());
  QRect changed;
  for (int y = underTopBar; y < shown.height() / 2; y += 2) {
    for (int x = 0; x < shown.width(); x += 2) {
      if (colourDistance(before.pixel(x, y), shown.pixel(x, y)) > 40) changed |= QRect(x, y, 2, 2);
    }
  }
  return changed.width() >= 40 && changed.height() >= 20 ? changed : QRect();
}

class GnomeDesktopNotificationTest : public ExportModelTest {
 protected:
  void SetUp() override {
    ExportModelTest::SetUp();
    ASSERT_TRUE(installAppIcon());
    // As the application names itself at its start: the notices carry its id as their icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    ASSERT_TRUE(showBanners(true));
    ASSERT_TRUE(desktop.start()) << "run under scripts/with-gnome-session: " << desktop.lastError().toStdString();
    const QSize size = QGuiApplication::primaryScreen()->size();
    ASSERT_TRUE(monitor.start(desktop, size.width(), size.height()));
    // The pointer rests away from the windows and the banners.
    ASSERT_TRUE(desktop.moveTo(size.width() - 40, size.height() - 40));
    ASSERT_TRUE(fileManager.registered) << "the test's file manager has the name";
  }
  void TearDown() override {
    QGuiApplication::setDesktopFileName(QString());
    showBanners(false);
    ExportModelTest::TearDown();
  }

  // The monitor once it has shown the same picture for a second.
  QImage settledPicture() {
    QImage last;
    int same = 0;
    for (int i = 0; i < 40 && same < 4; ++i) {
      QTest::qWait(250);
      const QImage shown = monitor.picture();
      same = !last.isNull() && !shown.isNull() && changedArea(last, shown).isNull() ? same + 1 : 0;
      last = shown;
    }
    return last;
  }

  // Runs a short export to its end with the workspace's notices on.
  void exportFile(const std::string& name) {
    auto exporting = recordedModel(timelineOf({0.25}));
    WorkspaceNotices notices(*exporting, page, notifier);
    exporting->exports().setExportDraftName(name);
    auto task = exporting->exports().start();
    ASSERT_TRUE(runEventsUntil([&] { return !exporting->exports().isExporting(); }, std::chrono::minutes(2)));
    QCoro::waitFor(std::move(task));
    ASSERT_EQ(exporting->exports().exportStatus(), "Exported " + name + ".mp4");
    ASSERT_TRUE(runEventsUntil([&] { return exporting->exports().isExportResultPresented(); }));
  }

  GnomeRemoteDesktop desktop{QDBusConnection::sessionBus()};
  GnomeScreen monitor;
  RecordingFileManager fileManager{QDBusConnection::connectToBus(QDBusConnection::SessionBus, "test-file-manager")};
  DBusFileRevealer revealer;
  int raised = 0;
  DBusNotifier notifier{revealer, [this] { ++raised; }};
  QWidget page;  // the workspace's window
};

TEST_F(GnomeDesktopNotificationTest, AnExportsEndInTheBackgroundShowsGnomesBannerWhoseShowInFolderRevealsTheFile) {
  page.resize(200, 150);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  ASSERT_TRUE(runEventsUntil([&] { return page.isActiveWindow(); })) << "the shell gives the new window the focus";

  // The workspace's window is the active one: its own card says it, no banner comes.
  QImage before = settledPicture();
  ASSERT_NO_FATAL_FAILURE(exportFile("Front"));
  QTest::qWait(2000);
  QImage shown = monitor.picture();
  const QRect changed = changedArea(before, shown);
  EXPECT_TRUE(changed.isNull()) << "no banner while the window is active; changed: " << changed.x() << ","
                                << changed.y() << " " << changed.width() << "x" << changed.height();
  saveGrabForReview(shown, QStringLiteral("gnome-notification-none-while-active"));

  // Another window comes in front.
  QWidget other;
  other.resize(200, 150);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  ASSERT_TRUE(runEventsUntil([&] { return !page.isActiveWindow(); }));
  before = settledPicture();
  ASSERT_NO_FATAL_FAILURE(exportFile("Launch Day"));
  const std::filesystem::path exported = out / "Launch Day.mp4";
  ASSERT_TRUE(std::filesystem::exists(exported));
  QRect banner;
  ASSERT_TRUE(monitor.waitFor([&](const QImage& picture) { return !(banner = changedArea(before, picture)).isNull(); }))
      << "GNOME's banner showed";
  QTest::qWait(500);  // its slide in ended
  banner = changedArea(before, monitor.picture());
  saveGrabForReview(monitor.picture().copy(banner.adjusted(-20, -20, 20, 20)),
                    QStringLiteral("gnome-notification-banner"));

  // The pointer over the banner opens it to its actions; "Show in Folder" is its one button,
  // along its bottom edge.
  ASSERT_TRUE(desktop.moveTo(banner.center().x(), banner.top() + 20));
  QRect opened;
  ASSERT_TRUE(monitor.waitFor([&](const QImage& picture) {
    opened = changedArea(before, picture);
    return opened.height() > banner.height() + 10;
  })) << "the banner opened to its actions";
  QTest::qWait(500);
  opened = changedArea(before, monitor.picture());
  saveGrabForReview(monitor.picture().copy(opened.adjusted(-20, -20, 20, 20)),
                    QStringLiteral("gnome-notification-banner-actions"));
  ASSERT_TRUE(desktop.clickAt(opened.center().x(), opened.bottom() - 18));
  ASSERT_TRUE(runEventsUntil([&] { return fileManager.shownItems.size() == 1; }))
      << "Show in Folder asked the file manager";
  EXPECT_EQ(fileManager.shownItems.front().join(QLatin1Char(' ')).toStdString(),
            QUrl::fromLocalFile(QString::fromStdString(exported.string())).toString(QUrl::FullyEncoded).toStdString());
  EXPECT_EQ(raised, 0) << "the action is not the banner's default";
}

}  // namespace
}  // namespace vorna::test
