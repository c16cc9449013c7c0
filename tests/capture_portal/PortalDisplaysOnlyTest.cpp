// A desktop that shares displays only, as Sway's xdg-desktop-portal-wlr does: the test desktop
// of scripts/with-portal-session offering monitors alone (VORNA_TEST_SCREENCAST_SOURCE_TYPES=1,
// set for this suite's session).
#include <gtest/gtest.h>

#include <QSettings>
#include <algorithm>

#include "PortalTestSession.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/portal/PortalScreenSources.hpp"
#include "workspace/WorkspaceTestSupport.hpp"

namespace vorna {
namespace {

using portal::PortalOutcome;
using portal::PortalSourceKind;

class PortalDisplaysOnlyTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::TempDirTest::SetUp();
    ASSERT_TRUE(desktop.reachable()) << "run under scripts/with-portal-session";
    ASSERT_EQ(qEnvironmentVariable("VORNA_TEST_SCREENCAST_SOURCE_TYPES"), QStringLiteral("1"));
  }

  test::TestScreenCastDesktop desktop;
};

// The pickers offer "Choose a Display…" and, where "Choose a Window…" would be, say that this
// desktop shares displays only; a window asked for all the same (as the recording bench does)
// fails with that text, without a dialog, and a display is shared as ever.
TEST_F(PortalDisplaysOnlyTest, TheWindowEntryGivesWayToTheReasonAndADisplayIsShared) {
  qputenv("XDG_SESSION_TYPE", "wayland");
  auto capture = std::make_unique<CaptureServices>(CaptureServices::linuxPlatform());
  qunsetenv("XDG_SESSION_TYPE");
  test::ManualWorkspaceClock clock;
  test::FixedStandardFolders folders{dir / "Movies"};
  auto model = std::make_unique<RecordingWorkspaceModel>(
      RecordingWorkspaceModel::Services{*capture, clock, folders},
      std::make_shared<ProjectStorageManager>(dir / "Project.vorna", std::make_shared<PosixFileSystem>()));
  const CaptureSourceCatalog catalog = capture->makeSourceCatalog();
  auto* sources = dynamic_cast<portal::PortalScreenSources*>(catalog.screenSourceChooser());
  ASSERT_NE(sources, nullptr);
  ASSERT_TRUE(test::runEventsUntil([&] { return sources->offered().has_value(); }));
  test::await(model->sources().refreshSourceOptions());
  const CaptureSourceOptions& options = model->sources().sourceOptions();
  const auto named = [&](const char* name) {
    return std::any_of(options.begin(), options.end(),
                       [&](const CaptureSourceOption& option) { return option.displayName == name; });
  };
  EXPECT_TRUE(named("Choose a Display…"));
  EXPECT_FALSE(named("Choose a Window…"));
  const SourceOptionNotes expected{{SourceKind::windowCapture, "This desktop shares displays only."}};
  EXPECT_EQ(model->sources().sourceOptionNotes(), expected);

  const uint dialogs = desktop.dialogCount();
  const portal::PortalChoice window = QCoro::waitFor(sources->choose(PortalSourceKind::window, "bench/window"));
  EXPECT_EQ(window.outcome, PortalOutcome::failed);
  EXPECT_EQ(window.failure.toStdString(), "This desktop shares displays only.");
  EXPECT_EQ(desktop.dialogCount(), dialogs);
  EXPECT_FALSE(sources->lastDialogCancelled());

  const portal::PortalChoice display = QCoro::waitFor(sources->choose(PortalSourceKind::display, "bench/display"));
  EXPECT_EQ(display.outcome, PortalOutcome::granted) << display.failure.toStdString();
  EXPECT_TRUE(display.display.has_value());
  sources->release("bench/display");
  model.reset();
}

}  // namespace
}  // namespace vorna
