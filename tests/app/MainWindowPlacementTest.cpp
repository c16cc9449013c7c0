// Where the main window opens: on the whole screen the first time, then where the user left
// it (size, place, maximised), kept on a screen. The rule on made-up screens, and the real
// window of the application started twice on the test X server, and how often a drag of the
// window rewrites the settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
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

// Where the desktop places windows itself (Wayland) the window asks only for a size: one whose
// frame fits the room opens as it is, anything larger and the first start open maximised with
// the room as their normal size. Where windows go where they are put (X11), the saved place is
// kept on a screen. A 1,280 x 720 screen, whose room is 1,152 x 624, and a frame with a
// 37-pixel title bar.
TEST(WindowOpening, ASizeTheRoomCannotHoldOpensMaximised) {
  const QList<QRect> areas = {QRect(0, 0, 1280, 720)};
  const QSize room = roomWithoutWorkArea(QSize(1280, 720));
  ASSERT_EQ(room, QSize(1152, 624));
  const QMargins titleBar(6, 37, 6, 6);
  struct Case {
    const char* what;
    SavedWindowPlacement saved;
    std::optional<QSize> room;
    WindowOpening opening;
  };
  const Case cases[] = {
      {"first start", {}, room, {QRect(0, 0, 1140, 581), true}},
      {"a size as large as the screen less the title bar",
       {QSize(1274, 701), QPoint(0, 0), false},
       room,
       {QRect(0, 0, 1140, 581), true}},
      {"a size too tall for the room", {QSize(900, 600), QPoint(40, 60), false}, room, {QRect(0, 0, 900, 581), true}},
      {"a size whose frame fits", {QSize(1140, 581), QPoint(40, 60), false}, room, {QRect(0, 0, 1140, 581), false}},
      {"a fitting size left maximised", {QSize(800, 500), QPoint(40, 60), true}, room, {QRect(0, 0, 800, 500), true}},
      {"X11: the saved place, kept on the screen",
       {QSize(1274, 701), QPoint(100, 100), false},
       std::nullopt,
       {QRect(6, 19, 1274, 701), false}},
      {"X11: first start on the whole available area", {}, std::nullopt, {QRect(0, 0, 1280, 720), false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(windowOpening(c.saved, areas, c.room, titleBar), c.opening);
  }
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

  static QString settingsFile() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vorna"), QStringLiteral("Vorna"))
        .fileName();
  }
  // What the settings file holds now, read from a copy of it: the application's own settings
  // objects would show what they hold but have not written yet.
  SavedWindowPlacement placementOnDisk() {
    const QString copy = QString::fromStdString((dir / ("copy-" + std::to_string(++copies_) + ".conf")).string());
    if (!QFile::copy(settingsFile(), copy)) return {};
    return MainWindowPlacement::read(QSettings(copy, QSettings::IniFormat));
  }

 private:
  int copies_ = 0;
};

// Changes whenever the file is written again: a new file renamed over it, or new contents.
struct FileStamp {
  ino_t inode = 0;
  std::int64_t modified = 0;
  off_t size = 0;

  static FileStamp of(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {info.st_ino, std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, info.st_size};
  }
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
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

// A drag moves or resizes the window in many small steps, each a turn of the event loop: the
// settings file is written once the window keeps still, not at every step, and at once when
// the window is closed.
TEST_F(MainWindowPlacementTest, AMoveOfManyStepsWritesTheSettingsOnceItEnds) {
  start();
  QWidget& shown = window();
  const QRect first(100, 60, 1100, 860);
  shown.setGeometry(first);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.geometry() == first; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return placementOnDisk().size == first.size(); }, 5000));

  const QString file = settingsFile();
  FileStamp stamp = FileStamp::of(file);
  int rewrites = 0;
  QRect place = first;
  constexpr int kSteps = 100;
  for (int step = 0; step < kSteps; ++step) {
    // Moved and resized by turns, a few points at a time, as a drag of the title bar or of a
    // corner does.
    if (step % 2 == 0) {
      place.translate(3, 1);
      shown.move(place.topLeft());
    } else {
      place.setSize(place.size() + QSize(3, 1));
      shown.resize(place.size());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.geometry() == place; }, 5000)) << step;
    QCoreApplication::processEvents();  // a write the step asked for happens here
    const FileStamp now = FileStamp::of(file);
    if (now != stamp) ++rewrites;
    stamp = now;
  }
  // A step that waited unusually long on a busy machine may let one write through.
  EXPECT_LE(rewrites, 2) << "the file was written at " << rewrites << " of " << kSteps << " steps";

  // Once the window keeps still, the place where it stopped is written.
  EXPECT_TRUE(QTest::qWaitFor([&] { return placementOnDisk().position == place.topLeft(); }, 5000));
  EXPECT_EQ(placementOnDisk().size, place.size());

  // Moved and closed at once: the close writes it.
  const QPoint last = place.topLeft() + QPoint(40, 30);
  shown.move(last);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.pos() == last; }, 5000));
  shown.close();
  QCoreApplication::processEvents();
  EXPECT_EQ(placementOnDisk().position, last);
}

}  // namespace
}  // namespace vorna::test
