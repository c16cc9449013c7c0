// Where the main window opens on a Wayland desktop, which places windows itself and tells no
// application where its panels are: the application as `main` starts it, at its first start and
// with sizes an earlier start left, read back from the monitor as the compositor shows it. The
// whole frame (the title bar Qt draws here included) is on the monitor, the content's bottom rows
// show, and a window that could not keep a margin for the desktop's panels is maximised. The
// session may run at a scale (scripts/with-gnome-session --scale): the monitor's picture is in
// its pixels, and the window's grabs are compared at that scale.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <cmath>
#include <vector>

#include "MonitorPicture.hpp"
#include "app/FakeAppInfo.hpp"
#include "app/ShellTestSupport.hpp"
#include "app/home/HomeScreen.hpp"
#include "app/shell/MainWindowPlacement.hpp"
#include "app/shell/VornaApplication.hpp"
#include "app/shell/VornaMainWindow.hpp"
#include "capture_gnome/GnomeRemoteDesktop.hpp"
#include "capture_gnome/GnomeScreen.hpp"
#include "support/TempDir.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "ui/workspace/WorkspaceScreenGeometry.hpp"

namespace vorna::test {
namespace {

class WaylandWindowFitTest : public TempDirTest {
 protected:
  WaylandWindowFitTest() : previousDataHome_(qgetenv("XDG_DATA_HOME")) {}
  ~WaylandWindowFitTest() override {
    app.reset();
    qputenv("XDG_DATA_HOME", previousDataHome_);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")));
  }

  void SetUp() override {
    ASSERT_TRUE(desktop.start()) << "run under scripts/with-gnome-session: " << desktop.lastError().toStdString();
    // The session lays its monitor out in pixels at an integer scale, where Qt tells the
    // screen's size in pixels, and in logical units at a fractional one.
    const QSize told = QGuiApplication::primaryScreen()->size();
    const bool inPixels = scale > 1 && scale == std::floor(scale);
    screenSize = inPixels ? QSize(qRound(told.width() / scale), qRound(told.height() / scale)) : told;
    ASSERT_TRUE(monitor.start(desktop, qRound(screenSize.width() * scale), qRound(screenSize.height() * scale)));
    ASSERT_TRUE(monitor.waitFor([](const QImage&) { return true; })) << "the monitor never showed";
  }

  // Starts the application with its settings and library under `name`, the settings holding
  // `saved` when it has a size or is maximised.
  void start(const std::string& name, const SavedWindowPlacement& saved) {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir / name / "data").string()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir / name / "config").string()));
    {
      QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vorna"),
                         QStringLiteral("Vorna"));
      if (saved.size) settings.setValue(QLatin1String(MainWindowPlacement::kSizeKey), *saved.size);
      if (saved.position) settings.setValue(QLatin1String(MainWindowPlacement::kPositionKey), *saved.position);
      if (saved.size || saved.maximized)
        settings.setValue(QLatin1String(MainWindowPlacement::kMaximizedKey), saved.maximized);
    }
    VornaApplication::Options options;
    options.info = &info;
    options.statusItems = &statusItems;
    app = VornaApplication::start(*qApp, std::move(options));
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
  }

  // The window's content on the monitor, in logical pixels, found by where `landmark` (a widget
  // of the window) shows; none when it does not show.
  std::optional<QRect> contentOnMonitor(const QImage& shown, QWidget& landmark) {
    const QImage patch = atMonitorScale(landmark.grab(), landmark.size(), scale);
    const std::optional<QPoint> found = findShown(shown, patch);
    if (!found) return std::nullopt;
    const QPoint at(qRound(found->x() / scale), qRound(found->y() / scale));
    return QRect(at - landmark.mapTo(&app->window(), QPoint(0, 0)), app->window().size());
  }

  // Whether the window's bottom rows (`bottom`, a grab of them at the monitor's scale) show at
  // the bottom of `content` on the monitor's picture `shown`.
  bool bottomRowsShown(const QImage& shown, const QImage& bottom, const QRect& content) const {
    const QPoint at(qRound(content.left() * scale), qRound((content.bottom() + 1) * scale) - bottom.height());
    return meanDistance(shown.convertToFormat(QImage::Format_RGB32), bottom.convertToFormat(QImage::Format_RGB32), at,
                        2) <= 6;
  }

  // The window's bottom `rows` at the monitor's scale.
  QImage bottomRows(int rows) {
    QWidget& window = app->window();
    return atMonitorScale(window.grab(QRect(0, window.height() - rows, window.width(), rows)),
                          QSize(window.width(), rows), scale);
  }

  // Whether the window's frame around `content` lies within the screen.
  void expectFrameOnScreen(const QRect& content) {
    QWidget& window = app->window();
    const QRect frame = content.marginsAdded(QMargins(window.geometry().left() - window.frameGeometry().left(),
                                                      window.geometry().top() - window.frameGeometry().top(),
                                                      window.frameGeometry().right() - window.geometry().right(),
                                                      window.frameGeometry().bottom() - window.geometry().bottom()));
    EXPECT_TRUE(QRect(QPoint(0, 0), screenSize).contains(frame))
        << "frame at " << frame.x() << "," << frame.y() << " " << frame.width() << " x " << frame.height();
  }

  const double scale = gnomeSessionScale();
  // The screen's logical size, in the window's units.
  QSize screenSize;

  GnomeRemoteDesktop desktop{QDBusConnection::sessionBus()};
  GnomeScreen monitor;
  FakeAppInfo info;
  RecordingStatusItemHost statusItems;
  std::unique_ptr<VornaApplication> app;

 private:
  QByteArray previousDataHome_;
};

TEST_F(WaylandWindowFitTest, TheWholeWindowOpensOnTheMonitorAndKeepsClearOfThePanels) {
  const QSize room = roomWithoutWorkArea(screenSize);
  struct Case {
    const char* what;
    SavedWindowPlacement saved;
    bool maximized;
  };
  const Case cases[] = {
      {"first start", {}, true},
      // As a start that filled the 1,280 x 720 screen less Qt's title bar left it.
      {"a saved content as large as the screen less the title bar", {QSize(1274, 701), QPoint(0, 0), false}, true},
      {"a saved content larger than the screen", {QSize(1920, 1080), QPoint(0, 0), false}, true},
      // Smaller than the home screen asks for, but as large as the room allows.
      {"a saved content that leaves room", {QSize(1040, 500), QPoint(40, 60), false}, false},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++run;
    start("start-" + std::to_string(run), c.saved);
    QWidget& window = app->window();
    // The desktop has answered the size or the maximising asked for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMaximized() == c.maximized; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(window.isMaximized(), c.maximized);
    if (!c.maximized) {
      EXPECT_EQ(window.size(), c.saved.size->expandedTo(window.minimumSize()));
      const QSize frame = window.frameGeometry().size();
      EXPECT_TRUE(frame.width() <= room.width() && frame.height() <= room.height())
          << "a frame of " << frame.width() << " x " << frame.height() << " leaves the panels no room";
    }

    // On the monitor: the content where its Create button shows, its frame within the monitor
    // and its bottom rows shown as the window paints them.
    std::optional<QRect> content;
    QImage shown;
    const QImage bottom = bottomRows(12);
    const bool seen = monitor.waitFor(
        [&](const QImage& picture) {
          shown = picture;
          content = contentOnMonitor(picture, *app->rootView().homeScreen()->createButton());
          return content.has_value() && bottomRowsShown(picture, bottom, *content);
        },
        std::chrono::seconds(10));
    saveGrabForReview(shown, QStringLiteral("wayland-window-fit-%1-at-scale-%2").arg(run).arg(scale));
    ASSERT_TRUE(content.has_value()) << "the window's Create button never showed on the monitor";
    EXPECT_TRUE(seen) << "the window's bottom rows are not on the monitor";
    expectFrameOnScreen(*content);
    app.reset();
  }
}

// The workspace in the maximised window, as a new project opens it: the whole of it is on the
// monitor, down to the timeline's bottom rows, and it is laid out for the window's logical
// size whatever the scale: the canvas is as wide as the layout makes it there.
TEST_F(WaylandWindowFitTest, TheWorkspaceFitsTheMaximisedWindow) {
  start("workspace", {});
  QWidget& window = app->window();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }, 5000));
  QTest::mouseClick(app->rootView().homeScreen()->createButton(), Qt::LeftButton);
  RecordingWorkspaceView* workspace = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (workspace = qobject_cast<RecordingWorkspaceView*>(app->rootView().page())) != nullptr; }, 5000));
  QTest::qWait(300);
  EXPECT_TRUE(window.isMaximized());
  const QSize room = screenSize;
  EXPECT_LE(window.frameGeometry().height(), room.height());
  EXPECT_LE(window.frameGeometry().width(), room.width());

  std::optional<QRect> content;
  QImage shown;
  const QImage bottom = bottomRows(12);
  const std::vector<QWidget*> landmarks{&workspace->header(), &workspace->controlCenter(), &workspace->timeline(),
                                        &workspace->canvas()};
  const bool seen = monitor.waitFor(
      [&](const QImage& picture) {
        shown = picture;
        content = std::nullopt;
        // At a fractional scale a part that does not start on the monitor's pixel grid shows
        // blurred, so the first part of the workspace that shows marks the content.
        for (QWidget* landmark : landmarks) {
          if ((content = contentOnMonitor(picture, *landmark))) break;
        }
        return content.has_value() && bottomRowsShown(picture, bottom, *content);
      },
      std::chrono::seconds(10));
  saveGrabForReview(shown, QStringLiteral("wayland-workspace-fit-at-scale-%1").arg(scale));
  ASSERT_TRUE(content.has_value()) << "no part of the workspace showed on the monitor";
  EXPECT_TRUE(seen) << "the workspace's bottom rows are not on the monitor";
  expectFrameOnScreen(*content);

  // The canvas as the layout of the window's logical size makes it.
  const WorkspaceLeftColumnGeometry left = workspaceLeftColumnGeometry(
      workspaceScreenGeometry(workspace->size()).leftColumn, workspace->header().sizeHint().height());
  EXPECT_EQ(workspace->canvas().geometry(), left.canvas);
  const QRectF canvas = workspace->canvas().canvasRect();
  EXPECT_LE(canvas.height(), left.canvas.height());
  EXPECT_LE(canvas.width(), left.canvas.width());
  app.reset();
}

}  // namespace
}  // namespace vorna::test
