// Window staging from the workspace: a window of the test X server resized to its slot and
// staged beside the application, read back from the server; the outcome texts and the
// skipped slots through a scripted window system; the accessibility poll on the manual
// clock.
#include <gtest/gtest.h>

#include "SourcesTestSupport.hpp"
#include "workspace/WindowStageRules.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::runToEnd;

constexpr Rect kTestScreen{0, 0, 1920, 1080};

// The real window system of the test run, with fixed screens: the test server's one screen
// and an application window 400 x 300 at (100, 40).
class WindowStageX11Test : public test::WorkspaceModelTest {
 protected:
  test::ScriptedScreens* replaceScreens() {
    CaptureServices::Platform platform = CaptureServices::linuxPlatform();
    auto screens = std::make_unique<test::ScriptedScreens>();
    screens->screenList = {{kTestScreen, kTestScreen}};
    screens->primary = ScreenGeometry{kTestScreen, kTestScreen};
    screens->appWindow = ApplicationWindowGeometry{Rect(100, 40, 400, 300), ScreenGeometry{kTestScreen, kTestScreen}};
    test::ScriptedScreens* kept = screens.get();
    platform.screens = std::move(screens);
    capture = std::make_unique<CaptureServices>(std::move(platform));
    return kept;
  }

  test::ScriptedScreens* screens = replaceScreens();
  test::PaintedWindows windows;
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
};

TEST_F(WindowStageX11Test, ABoundWindowTakesItsSlotsShapeAndIsStagedBesideTheApplication) {
  ASSERT_TRUE(windows.connected());
  const xcb_window_t window = windows.create(test::uniqueTitle("Staged"), 600, 500, 400, 300);
  ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
  const auto option = test::optionForWindow(model->sources().sourceOptions(), window);
  ASSERT_TRUE(option);

  // source2 holds the lower quarter of the canvas: 1080 x 480, a ratio of 2.25.
  model->sources().selectSource(*option, SourceID::source2);
  EXPECT_EQ(model->sources().windowStageStatus(), "Window resized");
  EXPECT_EQ(model->sources().activeControlledSource(), SourceID::source2);
  auto geometry = windows.x.geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_NEAR(static_cast<double>((*geometry)[2]) / (*geometry)[3], 2.25, 0.01);

  // An even split makes it 1080 x 960.
  model->direction().setSplit(SourceID::source1, SplitValue::fifty);
  geometry = windows.x.geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_NEAR(static_cast<double>((*geometry)[2]) / (*geometry)[3], 1.125, 0.01);

  // Staged to the right of the application window (100...500), with its size.
  const auto before = *geometry;
  model->sources().stageWindows(true, SourceID::source2);
  EXPECT_EQ(model->sources().windowStageStatus(), "Window staged");
  geometry = windows.x.geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ((*geometry)[0], 516);
  EXPECT_EQ((*geometry)[2], before[2]);
  EXPECT_EQ((*geometry)[3], before[3]);

  // Closed: the staging says so and nothing throws.
  windows.x.destroy(window);
  windows.x.sync();
  model->sources().stageWindows(false, SourceID::source2);
  EXPECT_EQ(model->sources().windowStageStatus(), "Window unavailable");
  ASSERT_TRUE(runToEnd(model->previews().stopExcept({}, false)));
}

// A scripted window system: one window of process 42, on a 1440 x 900 screen.
class WindowStageTest : public test::WorkspaceModelTest {
 protected:
  test::ScriptedCapture replaceCapture() {
    test::ScriptedCapture made = test::makeScriptedCaptureServices();
    made.windows->add(7, "Editor", Rect(100, 100, 400, 300));
    made.windows->main = 7;
    capture = std::move(made.services);
    return made;
  }

  static SourceDefinition windowBinding(SourceID slot) {
    SourceDefinition source = SourceDefinition::placeholder(slot);
    source.kind = SourceKind::windowCapture;
    source.displayName = "Editor";
    source.processID = 42;
    source.windowFrame = Rect(100, 100, 400, 300);
    return source;
  }

  // Advances the manual clock in half-second steps, letting the poll wake after each.
  void advancePolls(int steps) {
    for (int i = 0; i < steps; ++i) {
      clock.advance(500ms);
      test::runEventsUntil([&] { return clock.pendingTimers() > 0 || !model->sources().isPollingAccessibility(); });
    }
  }

  test::ScriptedCapture scripted = replaceCapture();
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
};

TEST_F(WindowStageTest, EveryOutcomeHasItsText) {
  struct Case {
    const char* what;
    bool stage;
    std::function<void(test::ScriptedCapture&, SourceDefinition&)> script;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"resized", false, [](auto&, auto&) {}, "Window resized"},
      {"staged", true, [](auto&, auto&) {}, "Window staged"},
      {"not trusted", false, [](auto& s, auto&) { s.windows->trusted = false; }, "Window control unavailable"},
      {"full screen", true, [](auto& s, auto&) { s.screens->fullScreen = true; }, "Exit fullscreen to stage"},
      {"no process", false, [](auto&, auto& b) { b.processID.reset(); }, "Window metadata missing"},
      {"window gone", false,
       [](auto& s, auto&) {
         s.windows->order.clear();
         s.windows->main.reset();
       },
       "Window unavailable"},
      {"resize refused", false, [](auto& s, auto&) { s.windows->windowsByID[7].refusesFrames = true; },
       "Resize rejected"},
      {"stage refused", true, [](auto& s, auto&) { s.screens->appWindow.reset(); }, "Stage rejected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model.reset();
    test::ScriptedCapture fresh = replaceCapture();
    model = makeModel();
    SourceDefinition binding = windowBinding(SourceID::source1);
    c.script(fresh, binding);
    model->setSource1(binding);
    model->sources().stageWindows(c.stage, SourceID::source1);
    EXPECT_EQ(model->sources().windowStageStatus(), c.status);
    EXPECT_EQ(model->sources().activeControlledSource(), SourceID::source1);
  }
  // What the model settles before asking the window manager.
  EXPECT_EQ(windowStageStatusText(WindowStageOutcome::failed(WindowStageFailure::notWindowSource)), "Stage ready");
  EXPECT_EQ(windowStageStatusText(WindowStageOutcome::failed(WindowStageFailure::accessibilityNotTrusted)),
            "Window control unavailable");
}

TEST_F(WindowStageTest, SlotsThatAreNoWindowsAreLeftAlone) {
  model->sources().setWindowStageStatus("Window resized");
  model->sources().stageWindows(false, std::nullopt);
  EXPECT_EQ(model->sources().windowStageStatus(), "Stage ready");

  SourceDefinition display = SourceDefinition::placeholder(SourceID::source2);
  display.kind = SourceKind::displayCapture;
  model->setSource2(display);
  model->sources().setWindowStageStatus("Window resized");
  model->sources().stageWindows(true, SourceID::source2);
  EXPECT_EQ(model->sources().windowStageStatus(), "Stage ready");
  EXPECT_EQ(model->sources().activeControlledSource(), std::nullopt);

  // A layout change without window sources leaves the status alone.
  model->sources().setWindowStageStatus("Window staged");
  model->direction().toggleInvertLayout();
  EXPECT_EQ(model->sources().windowStageStatus(), "Window staged");
  EXPECT_TRUE(scripted.windows->requests.empty());
}

TEST_F(WindowStageTest, LayoutChangesResizeOnlyTheWindowsShown) {
  model->setSource2(windowBinding(SourceID::source2));

  // Hiding the slot resizes nothing; a split change then skips it.
  model->direction().toggleSourceVisible(SourceID::source2);
  model->direction().setSplit(SourceID::source1, SplitValue::fifty);
  EXPECT_TRUE(scripted.windows->requests.empty());
  model->direction().toggleSourceVisible(SourceID::source2);
  EXPECT_TRUE(scripted.windows->requests.empty()) << "visibility is no layout change";

  // A zero share leaves the slot without a frame: skipped too.
  model->direction().setSplit(SourceID::source1, SplitValue::hundred);
  EXPECT_TRUE(scripted.windows->requests.empty());
  EXPECT_EQ(model->sources().stageAspectRatio(SourceID::source2), 0.5625);

  // Called from the control center, the slot without a frame takes 0.5625.
  model->sources().stageWindows(false, SourceID::source2);
  ASSERT_FALSE(scripted.windows->requests.empty());
  const Rect asked = scripted.windows->requests.back().second;
  EXPECT_NEAR(asked.width() / asked.height(), 0.5625, 0.01);

  // Back to a share: the window follows.
  scripted.windows->requests.clear();
  model->direction().setSplit(SourceID::source2, SplitValue::fifty);
  ASSERT_FALSE(scripted.windows->requests.empty());
  EXPECT_EQ(model->sources().windowStageStatus(), "Window resized");
  const Rect resized = scripted.windows->requests.back().second;
  EXPECT_NEAR(resized.width() / resized.height(), 1.125, 0.01);
}

TEST_F(WindowStageTest, SlotShapesOnTheStagingCanvas) {
  struct Case {
    const char* what;
    std::function<void(CompositionState&)> compose;
    SourceID slot;
    double ratio;
  };
  const std::vector<Case> cases = {
      {"default lower quarter", [](CompositionState&) {}, SourceID::source2, 1080.0 / 480.0},
      {"default upper three quarters", [](CompositionState&) {}, SourceID::source1, 1080.0 / 1440.0},
      {"full canvas", [](CompositionState& c) { c.setPercent(SplitValue::hundred, SourceID::source1); },
       SourceID::source1, 1080.0 / 1920.0},
      {"no share", [](CompositionState& c) { c.setPercent(SplitValue::hundred, SourceID::source1); }, SourceID::source2,
       0.5625},
      {"hidden keeps its frame", [](CompositionState& c) { c.source2Visible = false; }, SourceID::source2,
       1080.0 / 480.0},
      {"circle popup", [](CompositionState& c) { c.popup = PopupState{.shape = PopupShape::circle}; },
       SourceID::source2, 1.0},
      {"popup primary", [](CompositionState& c) { c.popup = PopupState{}; }, SourceID::source1, 1080.0 / 1920.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompositionState composition;
    c.compose(composition);
    EXPECT_NEAR(stageAspectRatio(composition, c.slot), c.ratio, 1e-9);
  }
}

TEST_F(WindowStageTest, TheAccessibilityPollGrantsWithinHalfASecondAndGivesUpAfterTenSeconds) {
  scripted.windows->trusted = false;
  model->sources().requestAccessibilityAccess();
  EXPECT_EQ(model->sources().windowStageStatus(), "Waiting for window control");
  EXPECT_EQ(capture->privacyPanes().lastRequested(), PrivacyPane::accessibility);
  EXPECT_TRUE(model->sources().isPollingAccessibility());

  // Granted 3 s after the request: seen at the next wake-up.
  advancePolls(6);
  EXPECT_EQ(model->sources().windowStageStatus(), "Waiting for window control");
  scripted.windows->trusted = true;
  advancePolls(1);
  EXPECT_EQ(model->sources().windowStageStatus(), "Window control ready");
  EXPECT_FALSE(model->sources().isPollingAccessibility());
  EXPECT_EQ(clock.pendingTimers(), 0U);

  // Never granted: twenty wake-ups, then the poll ends with the status as it was.
  scripted.windows->trusted = false;
  model->sources().requestAccessibilityAccess();
  advancePolls(19);
  EXPECT_TRUE(model->sources().isPollingAccessibility());
  advancePolls(1);
  EXPECT_FALSE(model->sources().isPollingAccessibility());
  EXPECT_EQ(clock.pendingTimers(), 0U);
  scripted.windows->trusted = true;
  advancePolls(2);
  EXPECT_EQ(model->sources().windowStageStatus(), "Waiting for window control");
}

TEST_F(WindowStageTest, ASecondRequestRestartsThePollAndTheResetEndsIt) {
  scripted.windows->trusted = false;
  model->sources().requestAccessibilityAccess();
  advancePolls(12);  // 6 s
  model->sources().requestAccessibilityAccess();
  advancePolls(16);  // 14 s after the first request, 8 s after the second
  EXPECT_TRUE(model->sources().isPollingAccessibility());
  scripted.windows->trusted = true;
  advancePolls(1);
  EXPECT_EQ(model->sources().windowStageStatus(), "Window control ready");

  scripted.windows->trusted = false;
  model->sources().requestAccessibilityAccess();
  advancePolls(2);
  model->sources().cancelAccessibilityPolling();
  EXPECT_TRUE(test::runEventsUntil([&] { return clock.pendingTimers() == 0; }));
  scripted.windows->trusted = true;
  advancePolls(2);
  EXPECT_EQ(model->sources().windowStageStatus(), "Waiting for window control");
}

TEST_F(WindowStageTest, ATrustedRequestIsReadyAtOnce) {
  model->sources().requestAccessibilityAccess();
  EXPECT_EQ(model->sources().windowStageStatus(), "Window control ready");
  EXPECT_FALSE(model->sources().isPollingAccessibility());
  EXPECT_EQ(capture->privacyPanes().lastRequested(), std::nullopt);
}

}  // namespace
}  // namespace vorna
