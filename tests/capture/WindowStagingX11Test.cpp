// Window staging against the real X server of the test run, with this process's Qt screens
// and a Qt window standing for the application's own window. Other test processes share the
// server, so each test moves only windows it made, tagged with a process id of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <charconv>

#include "FakeWindowManager.hpp"
#include "ScriptedWindowing.hpp"
#include "XTestWindows.hpp"
#include "capture/QtScreenEnvironment.hpp"
#include "capture/WindowManagementManager.hpp"
#include "capture/x11/X11WindowControl.hpp"

namespace vorna {
namespace {

using test::FakeWindowManager;
using test::TestWindowSpec;
using test::XTestWindows;
using Geometry = std::array<std::int32_t, 4>;

// No real process has this id (pids stay below 2^22), and no other test process uses it.
std::int32_t ownTestProcessID() { return 0x40000000 + static_cast<std::int32_t>(::getpid()); }

std::string tag() {
  char digits[16];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, ::getpid()).ptr);
}

class WindowStagingX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.connected()) << "no X server at DISPLAY";
    // The test server's one screen, with nothing reserved by panels.
    const auto screens = qtScreens.screens();
    ASSERT_EQ(screens.size(), 1U);
    ASSERT_EQ(screens[0].visibleFrame, Rect(0, 0, 1920, 1080));
  }

  TestWindowSpec spec(const std::string& title, std::int16_t x0, std::int16_t y0, std::uint16_t width,
                      std::uint16_t height) {
    TestWindowSpec s;
    s.netWmName = title;
    s.pid = static_cast<std::uint32_t>(pid);
    s.x = x0;
    s.y = y0;
    s.width = width;
    s.height = height;
    return s;
  }

  SourceDefinition bindingOf(const std::string& title, Rect frame) const {
    SourceDefinition source;
    source.kind = SourceKind::windowCapture;
    source.displayName = title;
    source.processID = pid;
    source.windowFrame = frame;
    return source;
  }

  // This application's window, 400 x 300 at (100, 40).
  void showApplicationWindow() {
    appWindow.setGeometry(100, 40, 400, 300);
    appWindow.show();
    QCoreApplication::processEvents();
    const auto application = qtScreens.applicationWindow();
    ASSERT_TRUE(application);
    ASSERT_EQ(application->frame, Rect(100, 40, 400, 300));
  }

  const std::int32_t pid = ownTestProcessID();
  XTestWindows x;
  QtScreenEnvironment qtScreens;
  x11::X11WindowControl control;
  PrivacySettingsPanes panes;
  WindowManagementManager manager{control, qtScreens, panes};
  QWindow appWindow;
};

TEST_F(WindowStagingX11Test, ResizesToTheSlotRatioAndStagesBesideTheApplicationWindow) {
  showApplicationWindow();
  const std::string title = "Slides " + tag();
  const xcb_window_t window = x.create(spec(title, 300, 200, 400, 300));
  const xcb_window_t small = x.create(spec("Notes " + tag(), 900, 500, 300, 200));
  x.sync();
  ASSERT_TRUE(control.isTrusted());

  // Area 1888 x 1048: 589.5 x 1048, centred on the old centre x = 500.
  EXPECT_EQ(manager.autoResizeWindow(bindingOf(title, Rect(300, 200, 400, 300)), 9.0 / 16.0),
            WindowStageOutcome::resized(Rect(205, 16, 590, 1048)));
  EXPECT_EQ(x.geometry(window), (Geometry{205, 16, 590, 1048}));

  // Right of the application window (100...500); the full-height window cannot move down to
  // the application window's top edge, the small one can.
  EXPECT_EQ(manager.stageWindow(bindingOf(title, Rect(205, 16, 590, 1048))),
            WindowStageOutcome::staged(Rect(516, 16, 590, 1048)));
  EXPECT_EQ(x.geometry(window), (Geometry{516, 16, 590, 1048}));
  EXPECT_EQ(manager.stageWindow(bindingOf("Notes " + tag(), Rect(900, 500, 300, 200))),
            WindowStageOutcome::staged(Rect(516, 40, 300, 200)));
  EXPECT_EQ(x.geometry(small), (Geometry{516, 40, 300, 200}));

  // A full-screen window of this application stops Window Stage, not auto-resize.
  appWindow.showFullScreen();
  EXPECT_TRUE(qtScreens.isAppFullScreen());
  EXPECT_EQ(manager.stageWindow(bindingOf(title, Rect(516, 16, 590, 1048))),
            WindowStageOutcome::failed(WindowStageFailure::appIsFullScreen));
  appWindow.hide();
  EXPECT_FALSE(qtScreens.isAppFullScreen());
}

TEST_F(WindowStagingX11Test, SizeHintsLeadToTheCorrectiveAttempt) {
  struct Case {
    const char* name;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> minimumSize, maximumSize;
    Rect outcome;
    Geometry onServer;
  };
  const Case cases[] = {
      // 590 x 1048 becomes 700 x 1048; the corrective frame, centred on that, is widened again.
      {"minimum width", std::pair{700U, 1U}, std::nullopt, Rect(260, 16, 590, 1048), Geometry{260, 16, 700, 1048}},
      // 590 x 600 is too wide: 337.5 x 600 around its centre fits.
      {"maximum height", std::nullopt, std::pair{2000U, 600U}, Rect(331, 16, 338, 600), Geometry{331, 16, 338, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = std::string(c.name) + " " + tag();
    TestWindowSpec s = spec(title, 300, 200, 400, 300);
    s.minimumSize = c.minimumSize;
    s.maximumSize = c.maximumSize;
    const xcb_window_t window = x.create(s);
    x.sync();
    EXPECT_EQ(manager.autoResizeWindow(bindingOf(title, Rect(300, 200, 400, 300)), 9.0 / 16.0),
              WindowStageOutcome::resized(c.outcome));
    EXPECT_EQ(x.geometry(window), c.onServer);
    x.destroy(window);
  }
}

TEST_F(WindowStagingX11Test, FindsTheProcessWindowsInStackingOrder) {
  // A desktop of the test's own stands in for the root, with a window manager's properties.
  TestWindowSpec desktopSpec;
  desktopSpec.width = 1200;
  desktopSpec.height = 900;
  const xcb_window_t desktop = x.create(desktopSpec);
  TestWindowSpec framed = spec("Framed", 10, 40, 300, 200);
  framed.netWmName.reset();
  framed.wmName = "Framed";
  framed.frameExtents = std::array<std::uint32_t, 4>{4, 4, 30, 4};
  const xcb_window_t first = x.create(framed, desktop);
  const xcb_window_t second = x.create(spec("Second", 400, 40, 300, 200), desktop);
  TestWindowSpec foreignSpec = spec("Foreign", 20, 20, 100, 100);
  foreignSpec.pid = static_cast<std::uint32_t>(pid) + 1;
  const xcb_window_t foreign = x.create(foreignSpec, desktop);
  TestWindowSpec tooltipSpec = spec("Tip", 0, 0, 50, 20);
  tooltipSpec.windowType = "_NET_WM_WINDOW_TYPE_TOOLTIP";
  const xcb_window_t tooltip = x.create(tooltipSpec, desktop);
  TestWindowSpec withdrawnSpec = spec("Withdrawn", 0, 0, 50, 20);
  withdrawnSpec.mapped = false;
  const xcb_window_t withdrawn = x.create(withdrawnSpec, desktop);
  x.sync();

  x11::X11WindowControl managed(std::nullopt, desktop);
  // Without a window manager's list: the desktop's children, topmost (last created) first.
  EXPECT_EQ(managed.windows(pid), (std::vector<ControlledWindow>{second, first}));

  x.setWindows(desktop, "_NET_CLIENT_LIST_STACKING", {second, foreign, first, tooltip, withdrawn});
  x.setWindows(desktop, "_NET_ACTIVE_WINDOW", {foreign});
  x.sync();
  EXPECT_EQ(managed.windows(pid), (std::vector<ControlledWindow>{first, second}));
  EXPECT_EQ(managed.mainWindow(pid), first);
  EXPECT_EQ(managed.focusedWindow(pid), std::nullopt);  // active, but another process's
  x.setWindows(desktop, "_NET_ACTIVE_WINDOW", {second});
  x.sync();
  EXPECT_EQ(managed.focusedWindow(pid), second);

  EXPECT_EQ(managed.title(first), "Framed");
  EXPECT_EQ(managed.frame(first), Rect(6, 10, 308, 234));  // the outer frame
  EXPECT_EQ(managed.windows(pid + 2), std::vector<ControlledWindow>{});
}

TEST_F(WindowStagingX11Test, SetFrameKeepsDecorationsAndFailsForGoneWindows) {
  TestWindowSpec framed = spec("Decorated " + tag(), 300, 200, 400, 300);
  framed.frameExtents = std::array<std::uint32_t, 4>{5, 5, 25, 5};
  const xcb_window_t window = x.create(framed);
  x.sync();
  EXPECT_TRUE(control.setFrame(window, Rect(50, 60, 410, 330)));
  EXPECT_EQ(x.geometry(window), (Geometry{55, 85, 400, 300}));
  EXPECT_EQ(control.frame(window), Rect(50, 60, 410, 330));
  // Asked for where it already is: taken.
  EXPECT_TRUE(control.setFrame(window, Rect(50, 60, 410, 330)));
  // Sizes X cannot carry are refused without asking.
  EXPECT_FALSE(control.setFrame(window, Rect(50, 60, 10, 330)));
  EXPECT_FALSE(control.setFrame(window, Rect(50, 60, 410, 1e6)));

  x.destroy(window);
  x.sync();
  EXPECT_FALSE(control.setFrame(window, Rect(0, 0, 100, 100)));
  EXPECT_EQ(control.frame(window), std::nullopt);
  EXPECT_EQ(control.title(window), std::nullopt);
}

TEST_F(WindowStagingX11Test, AsksTheWindowManagerAndReadsItsAnswerBack) {
  struct Case {
    const char* name;
    bool announcesMoveResize;
    bool ignores;
  };
  const Case cases[] = {
      {"_NET_MOVERESIZE_WINDOW", true, false},
      {"redirected ConfigureWindow", false, false},
      {"ignored", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWindowSpec desktopSpec;
    desktopSpec.width = 1000;
    desktopSpec.height = 800;
    const xcb_window_t desktop = x.create(desktopSpec);
    const xcb_window_t window = x.create(spec("Managed", 10, 20, 300, 200), desktop);
    if (c.announcesMoveResize) x.setAtoms(desktop, "_NET_SUPPORTED", {"_NET_ACTIVE_WINDOW", "_NET_MOVERESIZE_WINDOW"});
    x.sync();

    FakeWindowManager windowManager(desktop);
    ASSERT_TRUE(windowManager.running());
    windowManager.setIgnoresRequests(c.ignores);
    x11::X11WindowControl managed(std::nullopt, desktop);
    const bool taken = managed.setFrame(window, Rect(120, 80, 320, 240));

    EXPECT_EQ(taken, !c.ignores);
    const Geometry expected = c.ignores ? Geometry{10, 20, 300, 200} : Geometry{120, 80, 320, 240};
    EXPECT_EQ(x.geometry(window, desktop), expected);
    EXPECT_EQ(windowManager.moveResizeMessages(), c.announcesMoveResize ? 1 : 0);
    EXPECT_EQ(windowManager.configureRequests(), c.announcesMoveResize ? 0 : 1);
    if (c.announcesMoveResize) {
      EXPECT_EQ(windowManager.lastMoveResize(), (Geometry{120, 80, 320, 240}));
    }
    x.destroy(desktop);
  }
}

// Windows can be moved where no window manager holds the desktop, or where the one that does
// announces _NET_MOVERESIZE_WINDOW; a window manager without it may ignore us.
TEST_F(WindowStagingX11Test, TrustFollowsTheWindowManager) {
  struct Case {
    const char* name;
    bool managed;
    bool announcesMoveResize;
    bool trusted;
  };
  const Case cases[] = {
      {"no window manager", false, false, true},
      {"an EWMH window manager", true, true, true},
      {"a window manager without _NET_MOVERESIZE_WINDOW", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWindowSpec desktopSpec;
    desktopSpec.width = 800;
    desktopSpec.height = 600;
    const xcb_window_t desktop = x.create(desktopSpec);
    x.create(spec("Managed", 10, 20, 300, 200), desktop);
    if (c.announcesMoveResize) x.setAtoms(desktop, "_NET_SUPPORTED", {"_NET_ACTIVE_WINDOW", "_NET_MOVERESIZE_WINDOW"});
    x.sync();
    std::optional<FakeWindowManager> windowManager;
    if (c.managed) {
      windowManager.emplace(desktop);
      ASSERT_TRUE(windowManager->running());
    }
    x11::X11WindowControl control(std::nullopt, desktop);
    EXPECT_EQ(control.isTrusted(), c.trusted);
    windowManager.reset();
    x.destroy(desktop);
  }
}

TEST_F(WindowStagingX11Test, NoXServerMeansNoTrust) {
  x11::X11WindowControl absent(std::string(":4242"));
  EXPECT_FALSE(absent.isTrusted());
  test::ScriptedScreens screens;
  WindowManagementManager m(absent, screens, panes);
  EXPECT_EQ(m.autoResizeWindow(bindingOf("Anything", Rect(0, 0, 100, 100)), 1),
            WindowStageOutcome::failed(WindowStageFailure::accessibilityNotTrusted));
  EXPECT_EQ(m.stageWindow(bindingOf("Anything", Rect(0, 0, 100, 100))),
            WindowStageOutcome::failed(WindowStageFailure::accessibilityNotTrusted));
}

}  // namespace
}  // namespace vorna
