// Auto-resize and Window Stage against scripted windows and screens: the guards, the choice
// of window, and the frames on a 1440 x 900 screen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ScriptedWindowing.hpp"
#include "capture/WindowManagementManager.hpp"

namespace vorna {
namespace {

using test::ScriptedScreens;
using test::ScriptedWindow;
using test::ScriptedWindows;
using enum WindowStageFailure;

constexpr std::int32_t kProcess = 4242;
constexpr ControlledWindow kEditor = 11;

SourceDefinition windowSource(std::string name, std::optional<Rect> frame) {
  SourceDefinition source;
  source.kind = SourceKind::windowCapture;
  source.displayName = std::move(name);
  source.processID = kProcess;
  source.windowFrame = frame;
  return source;
}

class WindowManagementManagerTest : public ::testing::Test {
 protected:
  // One window, "Editor", 600 x 400 with its centre at (700, 300), bound as it was offered.
  void SetUp() override { windows.add(kEditor, "Editor", editorFrame); }

  std::optional<ControlledWindow> chosenWindow() {
    return windows.requests.empty() ? std::nullopt : std::optional(windows.requests.front().first);
  }

  const Rect editorFrame{400, 100, 600, 400};
  SourceDefinition editor = windowSource("Editor", editorFrame);
  ScriptedWindows windows;
  ScriptedScreens screens;
  PrivacySettingsPanes panes;
  WindowManagementManager manager{windows, screens, panes};
};

TEST_F(WindowManagementManagerTest, GuardsRunInOrderAndTouchNothing) {
  struct Case {
    const char* name;
    std::optional<SourceKind> kind;
    bool trusted;
    bool fullScreen;
    bool hasProcess;
    bool listFails;
    bool noWindows;
    WindowStageOutcome resize;
    WindowStageOutcome stage;
  };
  const WindowStageOutcome resizedEditor = WindowStageOutcome::resized(Rect(456, 16, 488, 868));
  const WindowStageOutcome stagedEditor = WindowStageOutcome::staged(Rect(616, 120, 600, 400));
  const auto failed = WindowStageOutcome::failed;
  const Case cases[] = {
      {"display", SourceKind::displayCapture, false, true, false, false, false, failed(notWindowSource),
       failed(notWindowSource)},
      {"camera", SourceKind::cameraCapture, true, false, true, false, false, failed(notWindowSource),
       failed(notWindowSource)},
      {"unbound", std::nullopt, true, false, true, false, false, failed(notWindowSource), failed(notWindowSource)},
      {"untrusted", SourceKind::windowCapture, false, true, false, false, false, failed(accessibilityNotTrusted),
       failed(accessibilityNotTrusted)},
      {"full screen", SourceKind::windowCapture, true, true, false, false, false, failed(missingProcessID),
       failed(appIsFullScreen)},
      {"full screen only", SourceKind::windowCapture, true, true, true, false, false, resizedEditor,
       failed(appIsFullScreen)},
      {"no process", SourceKind::windowCapture, true, false, false, false, false, failed(missingProcessID),
       failed(missingProcessID)},
      {"list unreadable", SourceKind::windowCapture, true, false, true, true, false, failed(windowNotFound),
       failed(windowNotFound)},
      {"no windows", SourceKind::windowCapture, true, false, true, false, true, failed(windowNotFound),
       failed(windowNotFound)},
      {"all well", SourceKind::windowCapture, true, false, true, false, false, resizedEditor, stagedEditor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWindows w;
    if (!c.noWindows) w.add(kEditor, "Editor", editorFrame);
    w.trusted = c.trusted;
    w.listFails = c.listFails;
    ScriptedScreens s;
    s.fullScreen = c.fullScreen;
    WindowManagementManager m(w, s, panes);
    SourceDefinition source = editor;
    source.kind = c.kind;
    if (!c.hasProcess) source.processID.reset();

    EXPECT_EQ(m.autoResizeWindow(source, 9.0 / 16.0), c.resize);
    const bool resizeTouched = !w.requests.empty();
    EXPECT_EQ(resizeTouched, c.resize.kind != WindowStageOutcome::Kind::failed);
    w.windowsByID[kEditor].frame = editorFrame;
    w.requests.clear();
    EXPECT_EQ(m.stageWindow(source), c.stage);
    EXPECT_EQ(!w.requests.empty(), c.stage.kind != WindowStageOutcome::Kind::failed);
  }
}

TEST_F(WindowManagementManagerTest, AutoResizeFillsTheScreenAtTheSlotRatio) {
  struct Case {
    const char* name;
    Rect window;
    double ratio;
    Rect expected;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      // 488.25 x 868, centred on the old centre x = 700; the 560 x 520 minimum would overflow
      // the area's height. The old top edge (100) leaves no room below, so the window centres.
      {"portrait 9:16", editorFrame, 9.0 / 16.0, Rect(456, 16, 488, 868)},
      {"landscape 16:9 from the centre", Rect(520, 300, 400, 300), 16.0 / 9.0, Rect(16, 54, 1408, 792)},
      {"ratio 0.05 as 0.1", editorFrame, 0.05, Rect(657, 16, 87, 868)},
      {"ratio 0.1", editorFrame, 0.1, Rect(657, 16, 87, 868)},
      {"ratio 0 as 0.1", editorFrame, 0, Rect(657, 16, 87, 868)},
      {"negative ratio as 0.1", editorFrame, -2, Rect(657, 16, 87, 868)},
      // Keeps its top edge where it fits below it.
      {"ratio 10", editorFrame, 10, Rect(16, 100, 1408, 141)},
      {"infinite ratio as 10", editorFrame, infinity, Rect(16, 100, 1408, 141)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    windows.windowsByID[kEditor].frame = c.window;
    windows.requests.clear();
    EXPECT_EQ(manager.autoResizeWindow(windowSource("Editor", c.window), c.ratio),
              WindowStageOutcome::resized(c.expected));
    EXPECT_EQ(windows.requests.size(), 1U);
    EXPECT_EQ(windows.windowsByID[kEditor].frame, c.expected);
  }
}

TEST_F(WindowManagementManagerTest, RatioThatIsNotANumberFailsWithoutTouchingTheWindow) {
  EXPECT_EQ(manager.autoResizeWindow(editor, std::nan("")), WindowStageOutcome::failed(couldNotResize));
  EXPECT_TRUE(windows.requests.empty());
  EXPECT_EQ(windows.windowsByID[kEditor].frame, editorFrame);
}

TEST_F(WindowManagementManagerTest, WindowKeepingAnotherRatioGetsOneCorrectiveAttempt) {
  // A minimum width of 700 turns 488 x 868 into 700 x 868: too wide. The second attempt keeps
  // the height, takes the ratio's width and centres on where the window is now.
  windows.windowsByID[kEditor].minimumSize = Size{700, 0};
  EXPECT_EQ(manager.autoResizeWindow(editor, 9.0 / 16.0), WindowStageOutcome::resized(Rect(562, 16, 488, 868)));
  ASSERT_EQ(windows.requests.size(), 2U);
  EXPECT_EQ(windows.requests[0].second, Rect(456, 16, 488, 868));

  // Refused, the frame the window settled on is reported; no third attempt.
  ScriptedWindows refusing;
  refusing.add(kEditor, "Editor", editorFrame, Size{700, 0}, 2);
  WindowManagementManager m(refusing, screens, panes);
  EXPECT_EQ(m.autoResizeWindow(editor, 9.0 / 16.0), WindowStageOutcome::resized(Rect(456, 16, 700, 868)));
  EXPECT_EQ(refusing.requests.size(), 2U);

  // Too tall after the first attempt: the width stays and the height follows the ratio.
  ScriptedWindows tall;
  tall.add(kEditor, "Editor", editorFrame, Size{0, 868});
  WindowManagementManager t(tall, screens, panes);
  EXPECT_EQ(t.autoResizeWindow(editor, 16.0 / 9.0), WindowStageOutcome::resized(Rect(16, 92, 1408, 792)));
  ASSERT_EQ(tall.requests.size(), 2U);
  EXPECT_EQ(tall.requests[0].second, Rect(16, 54, 1408, 792));
}

TEST_F(WindowManagementManagerTest, WindowCloseToTheRatioGetsNoSecondAttempt) {
  windows.windowsByID[kEditor].minimumSize = Size{500, 0};  // 500 / 868 lies 0.014 from 9:16
  EXPECT_EQ(manager.autoResizeWindow(editor, 9.0 / 16.0), WindowStageOutcome::resized(Rect(456, 16, 488, 868)));
  EXPECT_EQ(windows.requests.size(), 1U);
}

TEST_F(WindowManagementManagerTest, RefusedFirstFrameOrUnreadableResult) {
  windows.windowsByID[kEditor].refusesFrames = true;
  EXPECT_EQ(manager.autoResizeWindow(editor, 9.0 / 16.0), WindowStageOutcome::failed(couldNotResize));
  EXPECT_EQ(manager.stageWindow(editor), WindowStageOutcome::failed(couldNotStage));

  // A window whose frame cannot be read is placed from the binding's frame, and the target
  // is reported as it was given.
  ScriptedWindows unreadable;
  unreadable.add(kEditor, "Editor", std::nullopt);
  WindowManagementManager m(unreadable, screens, panes);
  EXPECT_EQ(m.autoResizeWindow(editor, 9.0 / 16.0), WindowStageOutcome::resized(Rect(456, 16, 488, 868)));
}

TEST_F(WindowManagementManagerTest, StagesBesideTheApplicationWindowWithTopsAligned) {
  struct Case {
    const char* name;
    Rect application;
    std::optional<Rect> window;
    Rect expected;
  };
  const Case cases[] = {
      {"right of 100...600", Rect(100, 120, 500, 400), Rect(300, 250, 800, 600), Rect(616, 120, 800, 600)},
      // 1316 + 800 > 1424 and 700 - 16 - 800 < 16: 1316 clamped into [16, 624].
      {"no side fits", Rect(700, 120, 600, 400), Rect(300, 250, 800, 600), Rect(624, 120, 800, 600)},
      {"left side", Rect(800, 120, 600, 400), Rect(300, 250, 500, 300), Rect(284, 120, 500, 300)},
      {"no readable frame", Rect(100, 120, 500, 400), std::nullopt, Rect(616, 120, 560, 520)},
      // The top edge is kept inside the visible frame.
      {"low application window", Rect(100, 600, 500, 200), Rect(300, 250, 800, 600), Rect(616, 284, 800, 600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    windows.windowsByID[kEditor].frame = c.window;
    screens.appWindow->frame = c.application;
    EXPECT_EQ(manager.stageWindow(editor), WindowStageOutcome::staged(c.expected));
  }

  screens.appWindow.reset();
  EXPECT_EQ(manager.stageWindow(editor), WindowStageOutcome::failed(couldNotStage));
}

// Screens of different heights side by side, in the one top-left coordinate system: each
// window stays on its own screen.
TEST_F(WindowManagementManagerTest, WorksOnScreensOfDifferentHeights) {
  const Rect main(0, 0, 1440, 900);
  const Rect tall(1440, 0, 1920, 1200);
  screens.screenList = {{main, main}, {tall, Rect(1440, 30, 1920, 1170)}};
  const Rect onTall(2000, 100, 600, 400);
  windows.windowsByID[kEditor].frame = onTall;
  const SourceDefinition source = windowSource("Editor", onTall);
  // Area 1888 x 1138 below the 30-pixel panel: 640.125 x 1138, centred on x = 2300.
  EXPECT_EQ(manager.autoResizeWindow(source, 9.0 / 16.0), WindowStageOutcome::resized(Rect(1980, 46, 640, 1138)));

  // This application on the main screen: the window centres on its own screen's top.
  windows.windowsByID[kEditor].frame = Rect(2000, 100, 600, 400);
  EXPECT_EQ(manager.stageWindow(source), WindowStageOutcome::staged(Rect(2000, 46, 600, 400)));
}

TEST_F(WindowManagementManagerTest, OpensTheAccessibilityPane) {
  manager.openAccessibilitySettings();
  EXPECT_EQ(panes.lastRequested(), PrivacyPane::accessibility);
  EXPECT_EQ(panes.requestCount(PrivacyPane::accessibility), 1U);
}

// Which window a binding finds; staging shows the choice by the window it moves.
class WindowChoiceTest : public WindowManagementManagerTest {
 protected:
  void SetUp() override {}
};

TEST_F(WindowChoiceTest, ExactTitleThenContainmentInListOrder) {
  const Rect far(5000, 5000, 100, 100);
  windows.add(1, "Mail", far);
  windows.add(2, "Notes \xE2\x80\x93 Budget", far);
  windows.add(3, "budget", far);
  manager.stageWindow(windowSource("budget", Rect(0, 0, 10, 10)));
  EXPECT_EQ(chosenWindow(), 3U);

  windows.requests.clear();
  windows.windowsByID[3].title = "Other";
  manager.stageWindow(windowSource("budget", Rect(0, 0, 10, 10)));
  EXPECT_EQ(chosenWindow(), 2U);

  // A title contained in the name also matches.
  windows.requests.clear();
  manager.stageWindow(windowSource("Mail \xE2\x80\x94 Inbox", Rect(0, 0, 10, 10)));
  EXPECT_EQ(chosenWindow(), 1U);
}

TEST_F(WindowChoiceTest, FocusedThenMainWindowArePreferred) {
  windows.add(1, "budget", Rect(0, 0, 400, 300));
  windows.add(2, "Notes \xE2\x80\x93 Budget", Rect(0, 0, 400, 300));
  windows.focused = 2;
  manager.stageWindow(windowSource("budget", Rect(0, 0, 400, 300)));
  EXPECT_EQ(chosenWindow(), 2U);

  // Without a stored frame the focused window is taken whatever its title.
  windows.requests.clear();
  windows.add(3, "Unrelated", Rect(3000, 3000, 400, 300));
  windows.focused = 3;
  manager.stageWindow(windowSource("budget", std::nullopt));
  EXPECT_EQ(chosenWindow(), 3U);

  // A main window far from the stored frame with another title does not match.
  windows.requests.clear();
  windows.focused.reset();
  windows.main = 3;
  manager.stageWindow(windowSource("budget", Rect(0, 0, 400, 300)));
  EXPECT_EQ(chosenWindow(), 1U);
}

TEST_F(WindowChoiceTest, FocusedWindowMatchesByDistanceBelow300) {
  const Rect stored(1000, 1000, 200, 100);  // centre (1100, 1050)
  for (const auto& [offset, expected] : {std::pair{299.0, 1U}, std::pair{300.0, 2U}}) {
    SCOPED_TRACE(offset);
    ScriptedWindows w;
    // 200 across and the rest down: the distance sums both axes.
    w.add(1, "Other", Rect(1200, 800 + offset, 200, 100));
    w.add(2, "Another", Rect(1010, 1000, 200, 100));
    w.focused = 1;
    WindowManagementManager m(w, screens, panes);
    m.stageWindow(windowSource("Document", stored));
    ASSERT_FALSE(w.requests.empty());
    EXPECT_EQ(w.requests.front().first, expected);
  }
}

TEST_F(WindowChoiceTest, NearestWindowWithEarlierOnTiesAndUnreadableFramesLast) {
  const Rect stored(1000, 1000, 200, 100);
  windows.add(1, "W1", std::nullopt);
  windows.add(2, "W2", Rect(1100, 1000, 200, 100));  // 100 to the right
  windows.add(3, "W3", Rect(1000, 1100, 200, 100));  // 100 below: a tie
  windows.add(4, "W4", Rect(9000, 9000, 200, 100));
  manager.stageWindow(windowSource("Report", stored));
  EXPECT_EQ(chosenWindow(), 2U);

  // No readable frame anywhere: the first window.
  ScriptedWindows unreadable;
  unreadable.add(7, "W1", std::nullopt);
  unreadable.add(8, "W2", std::nullopt);
  WindowManagementManager m(unreadable, screens, panes);
  m.autoResizeWindow(windowSource("Report", stored), 1);
  ASSERT_FALSE(unreadable.requests.empty());
  EXPECT_EQ(unreadable.requests.front().first, 7U);

  // Without a stored frame and without a matching title, the first window.
  windows.requests.clear();
  manager.stageWindow(windowSource("Report", std::nullopt));
  EXPECT_EQ(chosenWindow(), 1U);
}

}  // namespace
}  // namespace vorna
