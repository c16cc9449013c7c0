// A workspace on a Wayland session: picking "Choose a Display…" or "Choose a Window…" binds the
// slot to what the user chooses in the desktop's dialog; closing the dialog binds nothing and
// shows screen capture as refused.
#include <gtest/gtest.h>

#include <QSettings>
#include <algorithm>

#include "PortalTestSession.hpp"
#include "capture/EventLoopWait.hpp"
#include "workspace/WorkspaceTestSupport.hpp"

namespace vorna {
namespace {

std::unique_ptr<CaptureServices> waylandServices() {
  qputenv("XDG_SESSION_TYPE", "wayland");
  auto services = std::make_unique<CaptureServices>(CaptureServices::linuxPlatform());
  qunsetenv("XDG_SESSION_TYPE");
  return services;
}

class PortalWorkspaceTest : public test::TempDirTest {
 protected:
  // Choices kept by earlier tests (per slot, in this process's private settings) are
  // forgotten, so that the desktop asks.
  void SetUp() override {
    test::TempDirTest::SetUp();
    QSettings().clear();
  }

  test::TestScreenCastDesktop desktop;
  std::unique_ptr<CaptureServices> capture = waylandServices();
  test::ManualWorkspaceClock clock;
  test::FixedStandardFolders folders{dir / "Movies"};
  std::shared_ptr<ProjectStorageManager> store =
      std::make_shared<ProjectStorageManager>(dir / "Project.vorna", std::make_shared<PosixFileSystem>());
  std::unique_ptr<RecordingWorkspaceModel> model =
      std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, clock, folders}, store);

  CaptureSourceOption entry(const std::string& name) {
    const CaptureSourceOptions& options = model->sourceOptions();
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const CaptureSourceOption& option) { return option.displayName == name; });
    EXPECT_NE(found, options.end()) << name;
    return found == options.end() ? CaptureSourceOption{} : *found;
  }
};

TEST_F(PortalWorkspaceTest, PickingAChooserEntryBindsTheSlotToTheSourceChosenInTheDesktopsDialog) {
  ASSERT_TRUE(desktop.reachable());
  test::await(model->refreshSourceOptions());

  struct Case {
    const char* entry;
    SourceID slot;
    SourceKind kind;
    const char* name;
  };
  const Case cases[] = {
      // The test desktop names its display's stream and not its window's.
      {"Choose a Display…", SourceID::source1, SourceKind::displayCapture, "Built-in Display"},
      {"Choose a Window…", SourceID::source2, SourceKind::windowCapture, "Window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    model->selectSource(entry(c.entry), c.slot);
    const auto bound = [&] { return c.slot == SourceID::source1 ? model->source1() : model->source2(); };
    ASSERT_TRUE(test::runEventsUntil([&] { return bound().kind == c.kind; }));
    EXPECT_EQ(bound().displayName, c.name);
    EXPECT_TRUE(c.kind == SourceKind::displayCapture ? bound().displayID.has_value() : bound().windowID.has_value());
    EXPECT_FALSE(model->isSourceUnavailable(c.slot));
  }
}

TEST_F(PortalWorkspaceTest, ClosingTheDesktopsDialogBindsNothingAndRefusesScreenCapture) {
  ASSERT_TRUE(desktop.reachable());
  test::await(model->refreshSourceOptions());
  desktop.answerDialogWith(QStringLiteral("cancel"));
  const uint dialogs = desktop.dialogCount();
  model->selectSource(entry("Choose a Window…"), SourceID::source2);
  ASSERT_TRUE(test::runEventsUntil([&] { return desktop.dialogCount() == dialogs + 1; }));
  test::runEventLoopFor(200);
  EXPECT_FALSE(model->source2().kind.has_value());
  EXPECT_FALSE(capture->permissionService().screenCaptureAccessGranted());
  // The control center's screen capture row reads as refused, with its check offered.
  const std::vector<WorkspacePermissionItem> rows = model->permissionItems();
  const auto screen = std::find_if(rows.begin(), rows.end(), [](const WorkspacePermissionItem& row) {
    return row.id == WorkspacePermissionItem::ID::screenRecording;
  });
  ASSERT_NE(screen, rows.end());
  EXPECT_NE(screen->status, WorkspacePermissionStatus::ready);
  EXPECT_EQ(screen->title, "Screen capture");
  EXPECT_EQ(screen->detail, "Needed when a display or window source is selected.");
  EXPECT_EQ(screen->actionTitle, std::optional<std::string>("Check"));
}

TEST_F(PortalWorkspaceTest, WindowControlSaysThatWaylandMovesNoOtherAppsWindows) {
  const std::vector<WorkspacePermissionItem> rows = model->permissionItems();
  const auto control = std::find_if(rows.begin(), rows.end(), [](const WorkspacePermissionItem& row) {
    return row.id == WorkspacePermissionItem::ID::accessibility;
  });
  ASSERT_NE(control, rows.end());
  EXPECT_EQ(control->detail, "Wayland does not let apps move other apps' windows.");
  EXPECT_FALSE(control->actionTitle.has_value());
  EXPECT_STREQ(model->windowStageUnavailableText(), "Not available on Wayland");
  EXPECT_FALSE(model->canControlWindows());
}

}  // namespace
}  // namespace vorna
