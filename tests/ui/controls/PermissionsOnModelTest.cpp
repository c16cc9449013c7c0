// The permission badge and popover over the real workspace model, with capture services
// whose permission answers and window system the test scripts: the tiles are the model's
// rows, a tile's action is the model's check, and the popover closes once it has returned.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "ControlsTestSupport.hpp"
#include "capture/ScriptedWindowing.hpp"
#include "capture/StandInProgram.hpp"
#include "ui/controls/ControlCenterModelHost.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/FittedTextLabel.hpp"
#include "ui/controls/PermissionStatusTile.hpp"
#include "ui/controls/PermissionsPopoverContent.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/controls/SourceControlsView.hpp"
#include "ui/controls/SourceWindowStageControlRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/VornaPalette.hpp"
#include "workspace/SourcesTestSupport.hpp"

namespace vorna {
namespace {

class PermissionsOnModel : public test::WorkspaceModelTest {
 protected:
  // This desktop's sound settings: a stand-in for pavucontrol on the services' PATH.
  test::StandInProgram mixer{dir / "bin", "pavucontrol"};
  test::ScriptedCapture scripted = replaceCapture();
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
  std::unique_ptr<ControlCenterView> view;

  test::ScriptedCapture replaceCapture() {
    test::ScriptedCapture made =
        test::makeScriptedCaptureServices(PrivacySettingsPanes(findSoundSettings((dir / "bin").string())));
    capture = std::move(made.services);
    return made;
  }

  void SetUp() override {
    test::useVornaStyle();
    // A window source in slot 1, nothing else; neither screen capture nor window control
    // granted.
    scripted.permissions->screenGranted = false;
    scripted.windows->trusted = false;
    SourceDefinition window = SourceDefinition::placeholder(SourceID::source1);
    window.kind = SourceKind::windowCapture;
    window.displayName = "Editor";
    model->setSource1(window);

    view = std::make_unique<ControlCenterView>(controlCenterBinding(*model));
    connectControlCenter(*view, *model);
    view->resize(420, 900);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  void TearDown() override {
    scripted.permissions->holdsMicrophoneAnswer = false;  // the checks' thread can end
    view.reset();
    QCoreApplication::processEvents();
  }

  StyledButton& badge() { return *view->recordingRow()->permissionBadge(); }
  SourceControlsView* sourceCard(SourceID slot) {
    for (SourceControlsView* each : view->findChildren<SourceControlsView*>())
      if (each->sourceID() == slot) return each;
    return nullptr;
  }
  PermissionsPopoverContent& openPopover() {
    QTest::mouseClick(&badge(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view->permissionPopover()));
    return *view->permissionContent();
  }
  void closePopover() { view->setPermissionPopoverPresented(false); }
};

TEST_F(PermissionsOnModel, TilesAreTheModelsRowsInItsOrder) {
  EXPECT_EQ(badge().symbolName(), "lock.trianglebadge.exclamationmark");
  EXPECT_EQ(badge().toolTip(), "Permissions need attention");

  PermissionsPopoverContent& content = openPopover();
  EXPECT_EQ(content.summaryLabel()->text(), "2 required");
  std::vector<PermissionTileItem> shown;
  for (PermissionStatusTile* tile : content.tiles()) shown.push_back(tile->item());
  std::vector<PermissionTileItem> expected;
  for (const WorkspacePermissionItem& item : model->permissions().permissionItems())
    expected.push_back(permissionTileItem(item));
  EXPECT_EQ(shown, expected);
  ASSERT_EQ(shown.size(), 4U);
  EXPECT_EQ(shown[0].title, "Screen capture");
  EXPECT_EQ(shown[0].actionTitle, "Check");
  EXPECT_EQ(shown[1].title, "Window control");
  EXPECT_EQ(shown[1].detail, "Your window manager does not let apps move windows.");
  EXPECT_EQ(shown[1].actionTitle, std::nullopt);
  EXPECT_EQ(shown[2].status, PermissionTileStatus::ready) << "the test services grant the camera";
  test::saveGrabForReview(view->permissionPopover()->grab().toImage(), "permissions-popover-on-model");
}

TEST_F(PermissionsOnModel, ATileChecksItsPermissionAndClosesAfterTheCheckReturns) {
  PermissionsPopoverContent& content = openPopover();
  QCoreApplication::processEvents();  // the previews' start on showing may ask too
  const int requests = scripted.permissions->screenRequests;
  QTest::mouseClick(content.tiles()[0], Qt::LeftButton);
  ASSERT_TRUE(test::runEventsUntil([&] { return !view->isPermissionPopoverPresented(); }));
  EXPECT_EQ(scripted.permissions->screenRequests, requests + 1);
  EXPECT_EQ(model->captureStatus(), "Screen capture required");
  EXPECT_EQ(view->permissionPopover(), nullptr);

  // Granted when asked: the badge and the next popover show it.
  scripted.permissions->screenGrantedOnRequest = true;
  QTest::mouseClick(openPopover().tiles()[0], Qt::LeftButton);
  ASSERT_TRUE(test::runEventsUntil([&] { return !view->isPermissionPopoverPresented(); }));
  EXPECT_EQ(model->captureStatus(), "Screen capture ready");
  QCoreApplication::processEvents();
  EXPECT_EQ(badge().symbolName(), "lock.trianglebadge.exclamationmark") << "accessibility is still missing";
  EXPECT_EQ(openPopover().summaryLabel()->text(), "1 required");
}

TEST_F(PermissionsOnModel, AReadyTileDoesNothing) {
  PermissionsPopoverContent& content = openPopover();
  ASSERT_EQ(content.tiles()[2]->item().status, PermissionTileStatus::ready);
  const std::string status = model->captureStatus();
  QTest::mouseClick(content.tiles()[2], Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(view->isPermissionPopoverPresented());
  EXPECT_EQ(model->captureStatus(), status);
}

TEST_F(PermissionsOnModel, TilesAreReadAgainWhenTheBindingsChangeOrThePopoverOpens) {
  // A grant made outside: the panel's refreshes keep what they read...
  scripted.permissions->screenGranted = true;
  CompositionState inverted = model->compositionState();
  inverted.isInverted = true;
  model->setCompositionState(inverted);
  QCoreApplication::processEvents();
  EXPECT_EQ(badge().symbolName(), "lock.trianglebadge.exclamationmark");
  // ...until the popover opens and asks again.
  EXPECT_EQ(openPopover().summaryLabel()->text(), "1 required");
  closePopover();

  // Another binding asks again at once: a display needs no window control.
  SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
  display.kind = SourceKind::displayCapture;
  display.displayName = "Screen";
  model->setSource1(display);
  QCoreApplication::processEvents();
  EXPECT_EQ(badge().symbolName(), "lock.shield.fill");
  EXPECT_EQ(badge().toolTip(), "Permissions ready");
}

// The popover reads the permissions again as it opens; the badge that opened it shows that
// same reading at once, not the one of the panel's last refresh.
TEST_F(PermissionsOnModel, TheBadgeShowsWhatItsPopoverReadsAtOnce) {
  scripted.permissions->screenGranted = true;
  SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
  display.kind = SourceKind::displayCapture;
  display.displayName = "Screen";
  model->setSource1(display);
  QCoreApplication::processEvents();
  ASSERT_EQ(badge().toolTip(), "Permissions ready");

  // Withdrawn outside the application: nothing tells the panel.
  scripted.permissions->screenGranted = false;
  PermissionsPopoverContent& content = openPopover();
  EXPECT_EQ(content.summaryLabel()->text(), "1 required");
  EXPECT_EQ(badge().toolTip(), "Permissions need attention");
  EXPECT_EQ(badge().symbolName(), "lock.trianglebadge.exclamationmark");
  EXPECT_EQ(badge().contentColor(), VornaPalette::recording());
}

// The sound server answers about the microphone off the main thread: the popover opens at
// once with the last answer and shows a different one as soon as it arrives.
TEST_F(PermissionsOnModel, TheMicrophoneAnswerReachesTheOpenPopover) {
  model->setSelectedAudioInput(AudioInputDefinition{"vorna_test_sine", "Sine"});
  ASSERT_TRUE(test::runEventsUntil([&] { return !model->permissions().isRefreshing(); }));

  scripted.permissions->holdsMicrophoneAnswer = true;
  scripted.permissions->microphone = CaptureAuthorization::denied;
  PermissionsPopoverContent& content = openPopover();
  EXPECT_TRUE(model->permissions().isRefreshing()) << "the opening asks again";
  EXPECT_EQ(content.summaryLabel()->text(), "2 required");
  EXPECT_EQ(content.tiles()[3]->item().status, PermissionTileStatus::ready);

  scripted.permissions->holdsMicrophoneAnswer = false;
  ASSERT_TRUE(test::runEventsUntil([&] {
    const PermissionsPopoverContent* shown = view->permissionContent();
    return shown != nullptr && shown->summaryLabel()->text() == "3 required";
  }));
  PermissionsPopoverContent& updated = *view->permissionContent();
  EXPECT_EQ(updated.tiles()[3]->item().status, PermissionTileStatus::required);
  EXPECT_EQ(updated.tiles()[3]->item().actionTitle, "Open");
  EXPECT_TRUE(view->isPermissionPopoverPresented());
  EXPECT_EQ(badge().symbolName(), "lock.trianglebadge.exclamationmark");
  EXPECT_EQ(scripted.permissions->microphoneAsksOnMainThread, 0);
  test::saveGrabForReview(view->permissionPopover()->grab().toImage(), "permissions-popover-microphone-answer");

  // Its tile checks the microphone: still refused, the desktop's sound settings open.
  QTest::mouseClick(updated.tiles()[3], Qt::LeftButton);
  ASSERT_TRUE(test::runEventsUntil([&] { return !view->isPermissionPopoverPresented(); }));
  // The check answers off the main thread; "Checking microphone access" shows until it does.
  EXPECT_TRUE(test::runEventsUntil([&] { return model->captureStatus() == "Microphone required"; }))
      << model->captureStatus();
  EXPECT_EQ(mixer.awaitArguments(), std::vector<std::string>{}) << "pavucontrol started, without arguments";
}

// What Linux has no settings for: the tiles say what is missing and how it is mended, offer
// no action, and a click on them changes nothing.
TEST_F(PermissionsOnModel, TilesWithoutSettingsExplainAndDoNothing) {
  scripted.permissions->camera = CaptureAuthorization::denied;
  SourceDefinition camera = SourceDefinition::placeholder(SourceID::source2);
  camera.kind = SourceKind::cameraCapture;
  camera.displayName = "Camera";
  camera.deviceID = test::kTestCameraID;
  model->setSource2(camera);
  QCoreApplication::processEvents();

  PermissionsPopoverContent& content = openPopover();
  EXPECT_EQ(content.summaryLabel()->text(), "3 required");
  const PermissionTileItem window = content.tiles()[1]->item();
  const PermissionTileItem cameraTile = content.tiles()[2]->item();
  EXPECT_EQ(window.status, PermissionTileStatus::required);
  EXPECT_EQ(window.actionTitle, std::nullopt);
  EXPECT_EQ(cameraTile.status, PermissionTileStatus::required);
  EXPECT_EQ(cameraTile.detail, "No access to the camera: join the video group.");
  EXPECT_EQ(cameraTile.actionTitle, std::nullopt);
  test::saveGrabForReview(view->permissionPopover()->grab().toImage(), "permissions-popover-linux");

  const std::string status = model->captureStatus();
  for (int tile : {1, 2}) {
    QTest::mouseClick(content.tiles()[tile], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->isPermissionPopoverPresented()) << tile;
  }
  EXPECT_EQ(model->captureStatus(), status);
  EXPECT_EQ(capture->privacyPanes().requestCount(PrivacyPane::camera), 0U);
  EXPECT_EQ(capture->privacyPanes().requestCount(PrivacyPane::accessibility), 0U);
  EXPECT_EQ(mixer.arguments(), std::nullopt) << "nothing started";
}

// The window-stage row of a bound window says in one line that the window manager does not
// let us move windows, and its buttons, which could do nothing, are disabled.
TEST_F(PermissionsOnModel, TheStagingRowSaysWhenTheWindowManagerRefuses) {
  SourceControlsView* card = sourceCard(SourceID::source1);
  ASSERT_NE(card, nullptr);
  QCoreApplication::processEvents();
  SourceWindowStageControlRow& row = *card->windowStageRow();
  ASSERT_TRUE(row.unavailableLabel()->isVisible());
  EXPECT_EQ(row.unavailableLabel()->text(), "Needs an EWMH window manager");
  EXPECT_EQ(row.unavailableLabel()->shownLines(), QStringList{"Needs an EWMH window manager"}) << "one line, whole";
  EXPECT_FALSE(row.autoResizeButton()->isEnabled());
  EXPECT_FALSE(row.stageButton()->isEnabled());
  test::saveGrabForReview(test::grabOf(*card), "source-card-without-ewmh");

  // Under a window manager that lets us: the line goes, the buttons work.
  scripted.windows->trusted = true;
  SourceDefinition other = model->source1();
  other.windowID = 4242;
  model->setSource1(other);
  QCoreApplication::processEvents();
  EXPECT_TRUE(row.unavailableLabel()->isHidden());
  EXPECT_TRUE(row.autoResizeButton()->isEnabled());
  EXPECT_TRUE(row.stageButton()->isEnabled());
}

// On a Wayland session the same row says in one line that Wayland lets no app move other
// apps' windows, and its buttons stay disabled.
TEST_F(PermissionsOnModel, OnAWaylandSessionTheStagingRowSaysWhyAndStaysDisabled) {
  scripted.windows->refusedBySession = true;
  SourceDefinition other = model->source1();
  other.windowID = 4242;
  model->setSource1(other);
  SourceControlsView* card = sourceCard(SourceID::source1);
  ASSERT_NE(card, nullptr);
  QCoreApplication::processEvents();
  SourceWindowStageControlRow& row = *card->windowStageRow();
  ASSERT_TRUE(row.unavailableLabel()->isVisible());
  EXPECT_EQ(row.unavailableLabel()->shownLines(), QStringList{"Not available on Wayland"}) << "one line, whole";
  EXPECT_FALSE(row.autoResizeButton()->isEnabled());
  EXPECT_FALSE(row.stageButton()->isEnabled());
  QTest::mouseClick(row.stageButton(), Qt::LeftButton);
  QTest::mouseClick(row.autoResizeButton(), Qt::LeftButton);
  EXPECT_TRUE(scripted.windows->requests.empty()) << "no window was moved";
  test::saveGrabForReview(test::grabOf(*card), "source-card-on-wayland");
}

}  // namespace
}  // namespace vorna
