// The recovery dialog on the real screen over a package whose last take was interrupted:
// the dialog on top, its answers through the mouse and Return, and nothing beneath it
// reached by keys or clicks while it waits for an answer (the recovery record on disk keeps
// asking for recovery).
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "WorkspaceScreenTestSupport.hpp"
#include "document/FaultInjectingFileSystem.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/workspace/ExportProgressOverlay.hpp"
#include "ui/workspace/RecoveryDialogOverlay.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "ui/workspace/WorkspaceStatusBadges.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna::test {
namespace {

// Tests start with showInterrupted, which writes the package, lets a model restore it and only
// then shows the screen. From there they act on the screen and the fixture's `model`, and read
// savedRecovery() to see what reached the disk.
class RecoveryDialogScreenTest : public WorkspaceScreenTest {
 protected:
  // A package of the project "Demo" saved in the middle of a take: a closed segment of 4 s and
  // the open one after it, whose picture holds no media and whose sound is missing, the
  // recovery record asking for recovery.
  void saveInterruptedTake() {
    WorkspaceAutosaveSnapshot s;
    s.metadata = newProjectMetadata(Date(1767225600));
    s.metadata.projectName = "Demo";
    s.timeline = timelineOf({4});
    const Uuid open = Uuid::random();
    s.timeline.segments.push_back({open, std::nullopt, 4, std::nullopt, 0});
    // The open segment starts at 4, where the closed one ends, so a total of 6 leaves it 2 s. Set
    // before the recovery record below, which copies this duration.
    s.timeline.duration = 6;
    // The file exists but holds plain text, so it stands for a recording that cannot be played;
    // the Continue test later expects this very file to be gone.
    writeFile(store->paths().assetsDirectory / "open-source1.mp4", "not a movie");
    RawRecordingAsset picture;
    picture.id = Uuid::random();
    picture.segmentID = open;
    picture.relativePath = "Assets/open-source1.mp4";
    AudioRecordingAsset sound;
    sound.id = Uuid::random();
    sound.segmentID = open;
    sound.relativePath = "Assets/audio-open.m4a";
    s.rawAssets = {picture};
    s.audioAssets = {sound};
    s.recordingState = RecordingState::recording;
    s.elapsedTime = 6;
    // The closing `true` is what savedRecovery().needsRecovery reports until the dialog is
    // answered.
    s.recovery = {s.metadata.id, "Demo", Date(1767225600), s.timeline.duration, RecordingState::recording, true};
    store->save(s);
  }

  // The package is written through `store` in either case; a `projectStore` passed in is used by
  // the model alone, so faults set on it cannot spoil the setup.
  RecordingWorkspaceView& showInterrupted(std::shared_ptr<ProjectStorageManager> projectStore = nullptr) {
    saveInterruptedTake();
    auto m = std::make_unique<RecordingWorkspaceModel>(
        RecordingWorkspaceModel::Services{*capture, clock, folders, &choosers, &revealer},
        projectStore ? projectStore : store);
    // The restore finishes some time after the model is built, so the screen is shown only when it
    // is over. These are EXPECTs because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m->restore().isRestoringInterruptedTake(); }, 20000));
    EXPECT_TRUE(m->restore().isRecoveryDialogPresented());
    return show(std::move(m));
  }

  RecoveryDialogOverlay& dialog() const { return screen->recoveryDialog(); }
};

TEST_F(RecoveryDialogScreenTest, AnInterruptedTakeOpensWithTheDialogOnTopAndReturnContinues) {
  RecordingWorkspaceView& s = showInterrupted();
  // Raises a second overlay while the dialog is up, to test which one lies on top.
  model->exports().setIsExportResultPresented(true);
  ASSERT_TRUE(dialog().isVisible());
  ASSERT_TRUE(s.exportOverlay().isVisible());
  // childAt returns the topmost widget at that point; were the export overlay above, the result
  // would not be a descendant of the dialog.
  EXPECT_TRUE(dialog().isAncestorOf(s.childAt(centreOf(dialog().continueButton()))))
      << "the dialog lies over the export overlay";
  EXPECT_EQ(dialog().title().text().toStdString(), model->restore().recoveryDialogTitle());
  EXPECT_EQ(dialog().message().text().toStdString(), model->restore().recoveryDialogMessage());
  EXPECT_EQ(dialog().card().width(), RecoveryDialogOverlay::kCardWidth);
  EXPECT_FALSE(s.columns().isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), &dialog().card());
  saveGrabForReview(grab(), "workspace-recovery-dialog");
  model->exports().setIsExportResultPresented(false);

  // The whole sequence is kept because the save that follows may change the status again; only the
  // first entry is checked.
  std::vector<std::string> statuses;
  QObject::connect(&model->restore(), &WorkspaceRestore::autosaveStatusChanged,
                   [&] { statuses.push_back(model->restore().autosaveStatus()); });
  key(Qt::Key_Escape);
  EXPECT_TRUE(dialog().isVisible()) << "Escape answers nothing";
  EXPECT_TRUE(savedRecovery().needsRecovery);

  key(Qt::Key_Return);
  // The dialog closes at once, without waiting for the save, which is why the record on disk is
  // polled further down.
  EXPECT_FALSE(dialog().isVisible());
  EXPECT_FALSE(model->restore().isRecoveryDialogPresented());
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), "Recovery confirmed");
  // Continue's save is written on the autosave thread.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !savedRecovery().needsRecovery; }, 10000));
  EXPECT_FALSE(std::filesystem::exists(store->paths().assetsDirectory / "open-source1.mp4"))
      << "Continue deletes the file that does not play, as the dialog says";
  EXPECT_TRUE(s.columns().isEnabled());
  EXPECT_FALSE(s.timeline().keyboardMonitor().isOverlayShown());
}

TEST_F(RecoveryDialogScreenTest, KeysAndClicksUnderTheDialogReachNothing) {
  RecordingWorkspaceView& s = showInterrupted();
  ASSERT_EQ(model->recordingState(), RecordingState::paused) << "a restored take is paused and editable";
  // Everything a key could act on: a cursor inside the first chunk, that chunk selected, a
  // range set.
  model->playback().seek(2);
  model->editing().selectSegment(model->timeline().segments.front().id, false);
  model->editing().setEditRangeStart(0.5);
  model->editing().setEditRangeEnd(1.5);
  ASSERT_TRUE(savedRecovery().needsRecovery);
  // Taken after the selection and range are set and before any key is sent, so a difference later
  // can only come from input that got through.
  const TimelineProject restored = model->timeline();

  // A Space follows both Tab and Backtab: had the focus moved to a control beneath, Space would
  // press it. Right comes last and would move the cursor off 2.
  const std::vector<std::pair<int, Qt::KeyboardModifiers>> keys{
      {Qt::Key_Space, Qt::NoModifier},      {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_C, Qt::NoModifier},
      {Qt::Key_Q, Qt::ControlModifier},     {Qt::Key_Tab, Qt::NoModifier},    {Qt::Key_Space, Qt::NoModifier},
      {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Space, Qt::NoModifier},  {Qt::Key_Right, Qt::NoModifier}};
  for (auto [k, modifiers] : keys) key(k, modifiers);
  EXPECT_EQ(QApplication::focusWidget(), &dialog().card()) << "Tab finds nothing beneath";

  // A click on the veil over Record, and one on the veil's corner.
  StyledButton* record = s.controlCenter().recordingRow()->recordButton();
  ASSERT_NE(record, nullptr);
  // Aimed at a point on the screen, not at the button, so whatever lies on top there receives it.
  // Were that Record, the recording state or isPreparingRecording would show it below.
  clickAt(centreOf(*record));
  clickAt(QPoint(5, 5));

  EXPECT_TRUE(dialog().isVisible());
  EXPECT_EQ(model->timeline(), restored);
  EXPECT_EQ(model->playback().playbackTime(), 2);
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  EXPECT_EQ(model->recordingState(), RecordingState::paused);
  EXPECT_FALSE(model->isPreparingRecording());
  EXPECT_EQ(model->editing().editRangeStart(), 0.5);
  EXPECT_TRUE(savedRecovery().needsRecovery) << "the record on disk still asks for recovery";

  // Once answered, the same keys reach the timeline again.
  dialog().continueButton().click();
  // The counterpart to the check above: Right left the cursor at 2 under the dialog and moves it
  // now, so it was the dialog that held the key back, not a key without effect.
  key(Qt::Key_Right);
  EXPECT_GT(model->playback().playbackTime(), 2) << "the arrow steps the cursor now";
}

TEST_F(RecoveryDialogScreenTest, DiscardDeletesThePackage) {
  showInterrupted();
  click(dialog().discardButton());
  // Checked without a wait, unlike the save after Continue: the package has to be gone when the
  // click has been handled.
  EXPECT_FALSE(std::filesystem::exists(store->packageURL()));
  EXPECT_FALSE(dialog().isVisible());
  EXPECT_EQ(model->restore().autosaveStatus(), "Recovery discarded");
  EXPECT_TRUE(screen->columns().isEnabled());
}

TEST_F(RecoveryDialogScreenTest, ADiscardThatFailsKeepsTheDialogToAnswerAgain) {
  auto files = std::make_shared<FaultInjectingFileSystem>();
  // Makes the deletion of the package fail, whatever path is asked for. The fault sits in the
  // model's store only.
  files->failOn(FileOperation::removeAll, FaultInjectingFileSystem::anyPath());
  RecordingWorkspaceView& s = showInterrupted(makeStore(files));
  click(dialog().discardButton());
  EXPECT_TRUE(dialog().isVisible());
  EXPECT_EQ(s.header().autosaveBadge().status(), "Discard failed");
  EXPECT_TRUE(std::filesystem::exists(store->packageURL()));
  // A failed discard does not count as an answer, so the screen beneath stays disabled and
  // Continue must still work afterwards.
  EXPECT_FALSE(s.columns().isEnabled());

  click(dialog().continueButton());
  EXPECT_FALSE(dialog().isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !savedRecovery().needsRecovery; }, 10000));
}

TEST_F(RecoveryDialogScreenTest, ALongMessageWrapsAndTheCardKeepsItsWidth) {
  showInterrupted();
  // Measured with the restored take's own message, before the long one replaces it.
  const int shortHeight = dialog().card().height();
  QString longMessage;
  for (int i = 0; i < 30; ++i) longMessage += QStringLiteral("Every word of this message stays readable. ");
  // The text changes while the dialog is already on screen, so the card has to lay itself out
  // again. Thirty sentences of 43 characters make 1290.
  model->restore().setRecoveryDialogMessage(longMessage.toStdString());
  EXPECT_EQ(dialog().card().width(), RecoveryDialogOverlay::kCardWidth);
  // The margin of 100 asks for growth by whole lines of text, not by a pixel of rounding.
  EXPECT_GT(dialog().card().height(), shortHeight + 100);
  QLabel& message = dialog().message();
  EXPECT_EQ(message.width(), RecoveryDialogOverlay::kCardWidth - 2 * WorkspaceOverlay::kInset);
  // heightForWidth is the height the wrapped text needs at this width; a smaller label would clip
  // its last lines.
  EXPECT_GE(message.height(), message.heightForWidth(message.width())) << "never cut off";
  // One pixel is allowed for integer rounding: on a screen 801 wide the centre is 400, while a
  // card 100 wide placed at 350 has its centre at 399.
  EXPECT_LE(std::abs(dialog().card().geometry().center().x() - screen->rect().center().x()), 1);
  saveGrabForReview(grab(), "workspace-recovery-long");
}

}  // namespace
}  // namespace vorna::test
