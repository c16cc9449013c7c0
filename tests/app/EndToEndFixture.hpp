#pragma once

// The application as the end-to-end tests start it: `main`'s own start on a temporary
// library, with its real tray item docked in a tray the test runs.

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTest>
#include <memory>

#include "XEmbedTrayHost.hpp"
#include "app/home/HomeScreen.hpp"
#include "app/menubar/VornaMenuBarController.hpp"
#include "app/shell/MainWindowPlacement.hpp"
#include "app/shell/VornaApplication.hpp"
#include "app/shell/VornaMainWindow.hpp"
#include "support/TempDir.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna::test {

// The application as `main` builds it (its real tray item in a tray the test runs), on a
// temporary XDG_DATA_HOME, driven through real clicks.
class EndToEndTest : public TempDirTest {
 protected:
  static void SetUpTestSuite() { tray = new XEmbedTrayHost; }
  static void TearDownTestSuite() {
    delete tray;
    tray = nullptr;
  }

  EndToEndTest() : previousDataHome_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir / "data").string()));
    // The application's settings in the test's folder, with its window left at 1,280 x 800
    // in the corner, clear of the test's tray.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir / "settings").string()));
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vorna"), QStringLiteral("Vorna"));
    settings.setValue(QLatin1String(MainWindowPlacement::kSizeKey), QSize(1280, 800));
    settings.setValue(QLatin1String(MainWindowPlacement::kPositionKey), QPoint(0, 0));
  }
  ~EndToEndTest() override {
    app.reset();
    qputenv("XDG_DATA_HOME", previousDataHome_);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")));
  }

  void start(VornaApplication::Options options = {}) {
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));
    app = VornaApplication::start(*qApp, std::move(options));
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
  }

  HomeScreen* home() const { return app->rootView().homeScreen(); }
  RecordingWorkspaceView* workspace() const { return qobject_cast<RecordingWorkspaceView*>(app->rootView().page()); }
  VornaMenuBarController& menuBar() const { return app->rootView().menuBarController(); }

  // The one docked item, once Qt has settled on its window.
  xcb_window_t dockedItem() {
    if (!QTest::qWaitFor([&] { return tray->icons().size() == 1; }, 5000)) return 0;
    QTest::qWait(300);
    if (!QTest::qWaitFor([&] { return tray->icons().size() == 1; }, 5000)) return 0;
    return tray->icons().front();
  }

  static inline XEmbedTrayHost* tray = nullptr;
  std::unique_ptr<VornaApplication> app;

 private:
  QByteArray previousDataHome_;
};

// The same, with the desktop's Videos folder named `videos()` (a folder under the test's
// temporary folder, not made here) through the user-dirs file of a configuration home of its
// own.
class EndToEndVideosTest : public EndToEndTest {
 protected:
  EndToEndVideosTest() : previousConfigHome_(qgetenv("XDG_CONFIG_HOME")) {
    writeFile(dir / "config" / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"" + videos().string() + "\"\n");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir / "config").string()));
  }
  ~EndToEndVideosTest() override {
    app.reset();
    qputenv("XDG_CONFIG_HOME", previousConfigHome_);
  }

  std::filesystem::path videos() const { return dir / "Videos"; }
  RecordingWorkspaceModel& model() const { return *app->rootView().model(); }

 private:
  QByteArray previousConfigHome_;
};

}  // namespace vorna::test
