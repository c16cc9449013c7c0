// Where the main window opens: on the whole screen the first time, then where the user left
// it (size, place, maximised), kept on a screen. The rule on made-up screens, and the real
// window of the application started twice on the test X server.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include "EndToEndFixture.hpp"
#include "app/shell/MainWindowPlacement.hpp"
#include "support/WidgetGrabs.hpp"

namespace vorna::test {
namespace {

TEST(KeptOnScreen, APlaceThatNoScreenShowsIsMovedOntoOne) {
  // A primary screen with a panel at its top, and a second screen to its right.
  const QRect primary(0, 32, 1920, 1048);
  const QRect second(1920, 0, 1280, 1024);
  struct Case {
    const char* what;
    QRect saved;
    QRect kept;
  };
  const Case cases[] = {
      {"inside the primary screen: kept", {100, 120, 1200, 800}, {100, 120, 1200, 800}},
      {"inside the second screen: kept", {2000, 50, 1000, 700}, {2000, 50, 1000, 700}},
      {"on a screen that is gone: onto the primary", {5000, 3000, 1200, 800}, {720, 280, 1200, 800}},
      {"above and left of every screen: onto the primary", {-3000, -2000, 800, 600}, {0, 32, 800, 600}},
      {"under the panel: just below it", {300, 0, 1000, 700}, {300, 32, 1000, 700}},
      {"mostly on the second screen: into it", {1800, 100, 1000, 700}, {1920, 100, 1000, 700}},
      {"larger than the screen it is on: its size", {2100, 0, 1600, 1400}, {1920, 0, 1280, 1024}},
      {"hanging off the bottom: lifted", {100, 900, 1200, 800}, {100, 280, 1200, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keptOnScreen(c.saved, {primary, second}), c.kept);
  }
  EXPECT_EQ(keptOnScreen(QRect(5, 6, 7, 8), {}), QRect(5, 6, 7, 8)) << "no screens: as it is";
}

// The application as `main` starts it, with its settings in the test's own folder.
class MainWindowPlacementTest : public EndToEndTest {
 protected:
  MainWindowPlacementTest() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir / "config").string()));
  }
  ~MainWindowPlacementTest() override {
    app.reset();
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home);
  }

  // Quits (the settings are written out) and starts again.
  void restart() {
    app.reset();
    start();
  }

  static QRect availableArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
  QWidget& window() const { return app->window(); }
};

TEST_F(MainWindowPlacementTest, TheFirstStartFillsTheScreenAndLaterStartsOpenWhereTheWindowWasLeft) {
  start();
  QWidget& first = window();
  EXPECT_EQ(first.geometry(), availableArea()) << "the whole available area, not 1280 x 800";
  EXPECT_FALSE(first.isMaximized());
  saveGrabForReview(first, QStringLiteral("shell-first-start"));

  // Moved and resized by the user: the next start opens there.
  const QRect left(140, 90, 1100, 860);
  first.setGeometry(left);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.geometry() == left; }, 5000));
  restart();
  EXPECT_EQ(window().geometry(), left);
  EXPECT_FALSE(window().isMaximized());

  // Maximised: the next start is maximised, and coming back from it gives the old window.
  window().showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window().isMaximized(); }, 5000));
  restart();
  EXPECT_TRUE(window().isMaximized());
  window().showNormal();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window().isMaximized(); }, 5000));
  EXPECT_EQ(window().size(), left.size());
  restart();
  EXPECT_FALSE(window().isMaximized());
  EXPECT_EQ(window().geometry(), left);
}

TEST_F(MainWindowPlacementTest, APlaceOffEveryScreenOpensOnTheScreen) {
  {
    // As a start on a larger screen, since unplugged, left it.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vorna"), QStringLiteral("Vorna"));
    settings.setValue(QLatin1String(MainWindowPlacement::kSizeKey), QSize(1200, 800));
    settings.setValue(QLatin1String(MainWindowPlacement::kPositionKey), QPoint(4000, 2600));
    settings.setValue(QLatin1String(MainWindowPlacement::kMaximizedKey), false);
  }
  start();
  const QRect shown = window().frameGeometry();
  EXPECT_EQ(window().size(), QSize(1200, 800));
  EXPECT_TRUE(availableArea().contains(shown)) << shown.x() << "," << shown.y();
  saveGrabForReview(window(), QStringLiteral("shell-kept-on-screen"));
}

}  // namespace
}  // namespace vorna::test
