#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>

#include "ControlsTestSupport.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "support/TempDir.hpp"
#include "ui/controls/ControlCenterModelHost.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/InversionButton.hpp"
#include "ui/controls/LabeledValueButton.hpp"
#include "ui/controls/LayoutControlsView.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SwitchToggle.hpp"
#include "workspace/SourcesTestSupport.hpp"
#include "workspace/WorkspaceTestSupport.hpp"

namespace vorna {
namespace {

// Counts the times `widget` loses the focus because its window lost the activation. Qt drops
// the filter from the widget as the counter goes.
class FocusLosses : public QObject {
 public:
  explicit FocusLosses(QWidget& widget) { widget.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) {
      ++count;
    }
    return QObject::eventFilter(watched, event);
  }
};

// The panel over the real workspace model with the test capture services and a package in
// a temporary folder.
class ControlCenterOnModel : public test::WorkspaceModelTest {
 protected:
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
  std::unique_ptr<ControlCenterView> view;

  void SetUp() override {
    test::useVornaStyle();
    view = std::make_unique<ControlCenterView>(controlCenterBinding(*model));
    connectControlCenter(*view, *model);
    view->resize(420, 900);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  void TearDown() override { view.reset(); }

  // Where the package's workspace document lies, once every autosave handed over is written.
  std::filesystem::path workspaceJSON() const {
    finishAutosaves();
    return store->paths().workspaceJSON;
  }
  bool savedCountdown() const {
    return json::decodeDocument<WorkspaceAutosaveSnapshot>(test::readFile(workspaceJSON())).isRecordCountdownEnabled;
  }
};

TEST_F(ControlCenterOnModel, CountdownSwitchChangesTheModelAndWritesThePackage) {
  SwitchToggle& toggle = *view->recordingRow()->countdownSwitch();
  ASSERT_TRUE(model->isRecordCountdownEnabled());
  EXPECT_TRUE(toggle.isChecked());
  EXPECT_FALSE(std::filesystem::exists(workspaceJSON()));

  QTest::mouseClick(&toggle, Qt::LeftButton);
  EXPECT_FALSE(model->isRecordCountdownEnabled());
  ASSERT_TRUE(std::filesystem::exists(workspaceJSON()));
  EXPECT_FALSE(savedCountdown());
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");

  // The model already holds true when the click arrives, before the panel refreshed: the
  // same value is neither stored again nor saved.
  std::filesystem::remove(workspaceJSON());
  model->setIsRecordCountdownEnabled(true);
  ASSERT_FALSE(toggle.isChecked());
  QTest::mouseClick(&toggle, Qt::LeftButton);
  EXPECT_TRUE(model->isRecordCountdownEnabled());
  EXPECT_FALSE(std::filesystem::exists(workspaceJSON()));
  EXPECT_TRUE(toggle.isChecked());
}

TEST_F(ControlCenterOnModel, ModelChangesRefreshThePanelOncePerTurn) {
  CompositionState inverted = model->compositionState();
  inverted.isInverted = true;
  model->setCompositionState(inverted);
  model->setElapsedTime(75.9);
  EXPECT_EQ(view->layoutSection()->subtitleLabel()->text(), "75 / 25") << "not before the event loop turns";
  QCoreApplication::processEvents();
  EXPECT_EQ(view->layoutSection()->subtitleLabel()->text(), "25 / 75");
  EXPECT_EQ(view->elapsedTimeLabel()->text(), "01:15");

  model->setElapsedTime(3600);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->elapsedTimeLabel()->text(), "60:00");
}

// The workspace in each state a take passes through, as its own setters put it there.
struct ModelState {
  const char* what;
  std::function<void(RecordingWorkspaceModel&)> enter;
  bool record, pause, countdown, exportButton, progress, gate;
};

void bindDisplay(RecordingWorkspaceModel& m) {
  SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
  display.kind = SourceKind::displayCapture;
  display.displayName = "Display";
  m.setSource1(display);
}

// A take of 10 s with one recorded file, paused at 4 s.
void pauseAfterATake(RecordingWorkspaceModel& m) {
  bindDisplay(m);
  TimelineProject timeline = m.timeline();
  timeline.duration = 10;
  const Uuid segment = Uuid::random();
  timeline.segments = {RecordingSegment{segment, std::nullopt, 0, 10, 0}};
  m.setTimeline(timeline);
  RawRecordingAsset asset;
  asset.id = Uuid::random();
  asset.sourceID = SourceID::source1;
  asset.segmentID = segment;
  asset.relativePath = "Assets/take.mp4";
  m.setRawAssets({asset});
  m.setRecordingState(RecordingState::paused);
  m.setElapsedTime(10);
  m.playback().setPlaybackTime(4);
}

TEST_F(ControlCenterOnModel, RecordingRowAndGateFollowTheModelInEachState) {
  using M = RecordingWorkspaceModel;
  const std::vector<ModelState> states = {
      {"no source bound", [](M&) {}, false, false, true, false, false, true},
      {"idle with a source", bindDisplay, true, false, true, false, false, true},
      {"preparing",
       [](M& m) {
         bindDisplay(m);
         m.setIsPreparingRecording(true);
       },
       false, false, false, false, false, false},
      {"countdown",
       [](M& m) {
         bindDisplay(m);
         m.setRecordingState(RecordingState::countdown);
         m.setRecordCountdownValue(3);
       },
       false, false, false, false, false, false},
      {"recording",
       [](M& m) {
         bindDisplay(m);
         m.setRecordingState(RecordingState::recording);
       },
       false, true, false, false, false, true},
      {"paused with a timeline", pauseAfterATake, true, false, true, true, false, true},
      {"exporting",
       [](M& m) {
         pauseAfterATake(m);
         m.setRecordingState(RecordingState::exporting);
         m.exports().setIsExporting(true);
         m.exports().setExportProgress(0.4);
       },
       false, false, true, false, true, false},
      {"playing",
       [](M& m) {
         pauseAfterATake(m);
         m.setRecordingState(RecordingState::playback);
         m.playback().setIsPlaybackPlaying(true);
       },
       false, false, true, false, false, false},
  };
  for (const ModelState& state : states) {
    SCOPED_TRACE(state.what);
    view.reset();
    model = makeModel();
    state.enter(*model);
    view = std::make_unique<ControlCenterView>(controlCenterBinding(*model));
    connectControlCenter(*view, *model);
    view->resize(420, 900);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QCoreApplication::processEvents();

    RecordingControlsRow& row = *view->recordingRow();
    EXPECT_TRUE(row.recordButton()->isVisible() && row.pauseButton()->isVisible()) << "both always present";
    EXPECT_EQ(row.recordButton()->isEnabled(), state.record);
    EXPECT_EQ(row.pauseButton()->isEnabled(), state.pause);
    EXPECT_EQ(row.countdownSwitch()->isEnabled(), state.countdown);
    EXPECT_EQ(row.exportButton()->isEnabled(), state.exportButton);
    EXPECT_EQ(view->exportProgressBar()->isVisible(), state.progress);
    if (state.progress) {
      EXPECT_EQ(view->exportProgressBar()->value(), 40) << "whole percents";
    }
    for (QWidget* section :
         {view->sourcePair(), view->audioSlot(), static_cast<QWidget*>(view->layoutSection()), view->shapesSlot()})
      EXPECT_EQ(section->isEnabled(), state.gate);
    EXPECT_TRUE(view->aspectSection()->isEnabled()) << "Aspect is never gated";
  }
}

TEST_F(ControlCenterOnModel, LayoutControlsDirectTheModelAndRecordIntoThePausedTimeline) {
  pauseAfterATake(*model);
  QCoreApplication::processEvents();
  LayoutControlsView& layout = *view->layoutControls();
  const auto popupActions = [&] {
    int count = 0;
    for (const TimelineAction& action : model->timeline().actions) {
      if (TimelineActionLane::of(action.type) == TimelineActionLane::popup()) {
        EXPECT_EQ(action.timestamp, 4) << "at the cursor";
        ++count;
      }
    }
    return count;
  };

  QTest::mouseClick(layout.popupSwitch(), Qt::LeftButton);
  ASSERT_TRUE(model->compositionState().popup);
  EXPECT_EQ(popupActions(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->layoutSection()->subtitleLabel()->text(), "Popup");
  EXPECT_FALSE(view->inversionButton()->isVisible());

  QTest::mouseClick(layout.option("TL"), Qt::LeftButton);
  EXPECT_EQ(model->compositionState().popup->position, PopupPosition::topLeft);
  QCoreApplication::processEvents();
  EXPECT_TRUE(layout.option("TL")->isSelected());
  const TimelineProject before = model->timeline();
  QTest::mouseClick(layout.option("TL"), Qt::LeftButton);
  EXPECT_EQ(model->timeline(), before) << "the selected option changes nothing";

  QTest::mouseClick(layout.popupSwitch(), Qt::LeftButton);
  QCoreApplication::processEvents();
  InversionButton& inversion = *view->inversionButton();
  ASSERT_TRUE(inversion.isVisible());
  QTest::mouseClick(&inversion, Qt::LeftButton, {}, inversion.circleRect().center().toPoint());
  EXPECT_TRUE(model->compositionState().isInverted);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->layoutSection()->subtitleLabel()->text(), "25 / 75");
  EXPECT_TRUE(inversion.isChecked());
}

TEST_F(ControlCenterOnModel, RecordStartsATakeOnceAndPausePausesIt) {
  model->setIsRecordCountdownEnabled(false);
  model->setSource1(test::cameraSource(SourceID::source1, test::kTestCameraID));
  QCoreApplication::processEvents();
  RecordingControlsRow& row = *view->recordingRow();
  ASSERT_TRUE(row.recordButton()->isEnabled());
  EXPECT_FALSE(row.pauseButton()->isEnabled());

  // A second click before the panel has refreshed starts nothing: the start is under way.
  QTest::mouseClick(row.recordButton(), Qt::LeftButton);
  QTest::mouseClick(row.recordButton(), Qt::LeftButton);
  ASSERT_TRUE(test::runEventsUntil([&] { return model->recordingState() == RecordingState::recording; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(row.recordButton()->isEnabled());
  EXPECT_TRUE(row.pauseButton()->isEnabled());
  EXPECT_FALSE(row.countdownSwitch()->isEnabled());

  // The camera's first picture is in the take's file (a record of a file never made goes).
  ASSERT_EQ(model->rawAssets().size(), 1U);
  const std::filesystem::path cameraFile = store->packageURL() / model->rawAssets()[0].relativePath;
  ASSERT_TRUE(test::runEventsUntil([&] { return std::filesystem::exists(cameraFile); }));
  clock.advance(std::chrono::milliseconds(1500));
  QTest::mouseClick(row.pauseButton(), Qt::LeftButton);
  ASSERT_TRUE(test::runEventsUntil([&] { return model->recordingState() == RecordingState::paused; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(model->timeline().segments.size(), 1U) << "one take";
  EXPECT_EQ(model->rawAssets().size(), 1U);
  EXPECT_TRUE(row.recordButton()->isEnabled());
  EXPECT_FALSE(row.pauseButton()->isEnabled());
  EXPECT_TRUE(row.exportButton()->isEnabled());
  EXPECT_TRUE(test::runToEnd(model->closeWorkspace()));
}

// Pause pressed right after Record, while the take is still starting: it is enabled from the
// Record press on, and its press ends the take as soon as the take records.
TEST_F(ControlCenterOnModel, APausePressedRightAfterRecordEndsTheTakeOnceItRecords) {
  model->setIsRecordCountdownEnabled(false);
  model->setSource1(test::cameraSource(SourceID::source1, test::kTestCameraID));
  QCoreApplication::processEvents();
  RecordingControlsRow& row = *view->recordingRow();
  ASSERT_TRUE(test::runEventsUntil([&] { return row.recordButton()->isEnabled(); }));
  QSignalSpy states(model.get(), &RecordingWorkspaceModel::recordingStateChanged);

  QTest::mouseClick(row.recordButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_TRUE(model->take().isTakeStarting()) << "the camera's start takes longer than a turn of the loop";
  EXPECT_TRUE(row.pauseButton()->isEnabled()) << "Pause is enabled while the take starts";
  QTest::mouseClick(row.pauseButton(), Qt::LeftButton);
  ASSERT_TRUE(test::runEventsUntil([&] {
    return model->recordingState() == RecordingState::paused && !model->isPreparingRecording();
  })) << "state "
      << static_cast<int>(model->recordingState()) << ", " << model->captureStatus();
  EXPECT_GE(states.count(), 2) << "recording, then paused";
  ASSERT_EQ(model->timeline().segments.size(), 1U) << "one take";
  EXPECT_FALSE(model->timeline().segments[0].isOpen());
  // The camera's file, when its first picture came before the Pause; without one, no record.
  for (const RawRecordingAsset& asset : model->rawAssets()) {
    EXPECT_TRUE(std::filesystem::exists(store->packageURL() / asset.relativePath)) << asset.relativePath;
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(row.pauseButton()->isEnabled());
  EXPECT_TRUE(row.recordButton()->isEnabled());
  EXPECT_TRUE(test::runToEnd(model->closeWorkspace()));
}

// A keyboard user presses Record and then Pause where the focus is: the focus follows the
// take from the button that went disabled to the one that takes the next step, with and
// without the countdown between the press and the take.
TEST_F(ControlCenterOnModel, TheFocusFollowsTheTakeFromRecordToPauseAndBack) {
  model->setSource1(test::cameraSource(SourceID::source1, test::kTestCameraID));
  // Keys go to the window's focus widget, and Qt moves that widget on when it goes disabled,
  // whether or not the window is active: the suite runs beside others on the X server, which
  // may hold the activation for a moment.
  view->activateWindow();
  static_cast<void>(QTest::qWaitForWindowActive(view.get(), 2000));
  RecordingControlsRow& row = *view->recordingRow();
  const auto focused = [&] { return view->focusWidget(); };
  // Where a take that did not pause stands, for a failure to say.
  const auto takeState = [&] {
    const QWidget* popup = QApplication::activePopupWidget();
    const QWidget* modal = QApplication::activeModalWidget();
    return "state " + std::to_string(static_cast<int>(model->recordingState())) + ", capture status \"" +
           model->captureStatus() + "\", preparing " + std::to_string(model->isPreparingRecording()) +
           ", Pause enabled " + std::to_string(row.pauseButton()->isEnabled()) + ", focus on " +
           (focused() ? focused()->accessibleName().toStdString() : std::string("nothing")) + ", popup " +
           (popup ? popup->metaObject()->className() : "none") + ", modal " +
           (modal ? modal->metaObject()->className() : "none") + ", window active " +
           std::to_string(view->isActiveWindow());
  };
  // Space on the focused button, as a keyboard user presses it. A button lets go of a press
  // when its window loses the activation before the key comes up (Qt's buttons take the focus
  // loss for the user's moving away); the X server is shared with other tests, whose windows
  // may take the activation between the two events. A press let go so is made again; any
  // other press that clicks nothing fails.
  const auto pressSpace = [&](QAbstractButton* button) {
    for (int press = 0; press < 5; ++press) {
      QSignalSpy clicks(button, &QAbstractButton::clicked);
      FocusLosses losses(*button);
      QTest::keyClick(view->windowHandle(), Qt::Key_Space);
      if (!clicks.isEmpty()) return;
      if (losses.count == 0) {
        ADD_FAILURE() << "Space on " << button->accessibleName().toStdString() << " clicked nothing";
        return;
      }
      view->activateWindow();
      static_cast<void>(QTest::qWaitForWindowActive(view.get(), 2000));
      button->setFocus(Qt::TabFocusReason);
    }
    ADD_FAILURE() << "the window lost the activation at each press";
  };
  for (const bool countdown : {false, true}) {
    SCOPED_TRACE(countdown ? "with the countdown" : "without the countdown");
    model->setIsRecordCountdownEnabled(countdown);
    QCoreApplication::processEvents();
    ASSERT_TRUE(test::runEventsUntil([&] { return row.recordButton()->isEnabled(); }));
    row.recordButton()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), row.recordButton());
    pressSpace(row.recordButton());
    ASSERT_TRUE(test::runEventsUntil([&] {
      if (countdown) clock.advance(std::chrono::milliseconds(200));
      return model->recordingState() == RecordingState::recording;
    }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(row.pauseButton()->isEnabled());
    EXPECT_EQ(focused(), row.pauseButton()) << "the focus is on " << focused()->accessibleName().toStdString();

    clock.advance(std::chrono::milliseconds(1500));
    pressSpace(row.pauseButton());
    ASSERT_TRUE(test::runEventsUntil([&] { return model->recordingState() == RecordingState::paused; })) << takeState();
    QCoreApplication::processEvents();
    ASSERT_TRUE(row.recordButton()->isEnabled());
    EXPECT_EQ(focused(), row.recordButton()) << "the focus is on " << focused()->accessibleName().toStdString();
  }
  EXPECT_TRUE(test::runToEnd(model->closeWorkspace()));
}

TEST_F(ControlCenterOnModel, ThePanelOutlivingTheModelReadsNothingAndDoesNothing) {
  model.reset();
  view->refreshNow();
  QTest::mouseClick(view->recordingRow()->countdownSwitch(), Qt::LeftButton);
  EXPECT_EQ(view->elapsedTimeLabel()->text(), "00:00");
}

}  // namespace
}  // namespace vorna
