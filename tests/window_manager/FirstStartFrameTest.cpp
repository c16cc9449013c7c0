// The real program's main window under a window manager that frames it with a title bar and
// borders (openbox, on the test's own X server): its whole frame opens on the screen, so that
// its bottom edge can be taken and dragged. Read back from the X server and from a picture of
// the whole screen.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSettings>
#include <QTest>
#include <fstream>

#include "WindowManagerSupport.hpp"
#include "support/BuildPaths.hpp"
#include "support/TempDir.hpp"
#include "support/WidgetGrabs.hpp"

namespace vorna::test {
namespace {

// The share of `rect` in `image` that is not black, in a sample of its pixels.
double paintedShare(const QImage& image, const QRect& rect) {
  int painted = 0;
  int all = 0;
  for (int y = rect.top(); y <= rect.bottom(); y += 7) {
    for (int x = rect.left(); x <= rect.right(); x += 7) {
      ++all;
      if ((image.pixel(x, y) & 0xffffffU) != 0) ++painted;
    }
  }
  return all == 0 ? 0.0 : double(painted) / all;
}

class FirstStartFrameTest : public TempDirTest {
 protected:
  ~FirstStartFrameTest() override {
    if (program.state() != QProcess::NotRunning) {
      program.terminate();
      if (!program.waitForFinished(10000)) program.kill();
      program.waitForFinished();
    }
  }

  // Starts the program with its settings and library under `name` in the test's folder.
  void start(const std::string& name) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir / name / "config").string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir / name / "data").string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QString::fromStdString(test::vornaExecutable()), {});
    ASSERT_TRUE(program.waitForStarted(10000));
  }

  // The program's one managed window, once the window manager has framed it.
  std::optional<xcb_window_t> framedWindow() {
    const auto clients = screen.clientsOf(static_cast<std::uint32_t>(program.processId()));
    if (clients.size() != 1 || !screen.frameOf(clients.front()) || !screen.frameExtents(clients.front())) return {};
    return clients.front();
  }

  ManagedScreen screen;
  QProcess program;
};

TEST_F(FirstStartFrameTest, TheWholeFrameOpensOnTheScreen) {
  ASSERT_TRUE(screen.connected());
  ASSERT_TRUE(screen.windowManagerRuns()) << "no window manager on this X server";
  const std::optional<QRect> area = screen.workArea();
  ASSERT_TRUE(area);
  struct Case {
    const char* what;
    const char* settings;  // the settings file before the start; none when empty
  };
  const Case cases[] = {
      {"first start", ""},
      // As an earlier start under a window manager left it: the content as large as the screen.
      {"a saved content as large as the screen",
       "[window]\nmaximized=false\nposition=@Point(0 0)\nsize=@Size(1920 1080)\n"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "start-" + std::to_string(++run);
    if (*c.settings != '\0') {
      std::filesystem::create_directories(dir / name / "config" / "Vorna");
      std::ofstream(dir / name / "config" / "Vorna" / "Vorna.conf") << c.settings;
    }
    start(name);
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = framedWindow()).has_value(); }, 15000))
        << "the program's window was not framed";
    const xcb_window_t frame = *screen.frameOf(*window);
    const auto extents = screen.frameExtents(*window).value_or(std::array<std::uint32_t, 4>{});
    EXPECT_GT(extents[2], 0U) << "a title bar above the content";
    // The frame is known only once the window is framed: the window is then fitted to it. The
    // window manager resizes the frame and then the content: both are waited for.
    QRect outer;
    QRect content;
    const auto settled = [&] {
      outer = screen.outerRect(frame).value_or(QRect());
      content = screen.outerRect(*window).value_or(QRect());
      return outer == *area && content.marginsAdded(QMargins(int(extents[0]), int(extents[2]), int(extents[1]),
                                                             int(extents[3]))) == outer;
    };
    EXPECT_TRUE(QTest::qWaitFor(settled, 5000))
        << "frame " << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height() << ", content "
        << content.x() << "," << content.y() << " " << content.width() << "x" << content.height();
    EXPECT_TRUE(area->contains(content));

    // On the screen: the title bar above the content and the frame's bottom edge below it.
    // The content is painted (dark, but not the server's black) once the program has drawn it.
    QImage shown;
    const bool painted = QTest::qWaitFor(
        [&] {
          shown = screen.grabScreen();
          return !shown.isNull() && paintedShare(shown, content) > 0.9;
        },
        5000);
    EXPECT_TRUE(painted) << "the window's content was not painted";
    ASSERT_FALSE(shown.isNull());
    saveGrabForReview(shown, QStringLiteral("window-manager-frame-%1").arg(run));
    saveGrabForReview(shown.copy(QRect(area->bottomLeft() - QPoint(0, 119), QSize(480, 120))),
                      QStringLiteral("window-manager-frame-%1-bottom-left").arg(run));
    const int middle = content.center().x();
    EXPECT_GT(colourDistance(shown.pixel(middle, content.top() - int(extents[2]) / 2),
                             shown.pixel(middle, content.top() + 2)),
              8)
        << "the title bar";
    EXPECT_GT(colourDistance(shown.pixel(middle, area->bottom()), shown.pixel(middle, content.bottom() - 2)), 8)
        << "the bottom edge";

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    // What the next start opens: the content that fits inside the frame.
    const QSettings saved(QString::fromStdString((dir / name / "config" / "Vorna" / "Vorna.conf").string()),
                          QSettings::IniFormat);
    EXPECT_EQ(saved.value(QStringLiteral("window/size")).toSize(), content.size());
  }
}

}  // namespace
}  // namespace vorna::test
