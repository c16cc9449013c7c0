/*
 * Drives the control center over the fake workspace and checks what it shows, what a click sends
 * to the workspace and when it reads its inputs. Inputs change in two ways: apply() changes them
 * and refreshes at once, while a direct write to workspace.inputs leaves the panel showing the old
 * state until a refresh. The click tests use the second way to reach a button that still looks
 * enabled after the model has moved on. Started operations wait in the fake until settle(), so a
 * test can look at the panel, or delete it, in between.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "ControlCenterFixture.hpp"
#include "ControlsTestSupport.hpp"
#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/InversionButton.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SwitchToggle.hpp"

namespace vorna {
namespace {

using test::ControlCenterFixture;
using test::grabOf;

TEST_F(ControlCenterFixture, RecordingRowAndGateInEachState) {
  struct Case {
    const char* what;
    std::function<void(ControlCenterInputs&)> state;
    // The expected results, in the order in which the cases list them. `gate` is the enabled state
    // of the source, audio, layout and shapes sections, so true means open.
    bool record, pause, countdown, exportButton, progress, gate;
  };
  const std::vector<Case> cases = {
      {"no source bound", [](ControlCenterInputs& i) { i.canStartRecording = false; }, false, false, true, false, false,
       true},
      {"idle with a source", [](ControlCenterInputs& i) { i.canStartRecording = true; }, true, false, true, false,
       false, true},
      {"preparing",
       [](ControlCenterInputs& i) {
         // The recording state keeps its default here, so it is this flag that has to disable the
         // countdown switch.
         i.isPreparingRecording = true;
         i.canEditShapes = false;
       },
       false, false, false, false, false, false},
      {"countdown",
       [](ControlCenterInputs& i) {
         i.recordingState = RecordingState::countdown;
         i.canEditShapes = false;
       },
       false, false, false, false, false, false},
      {"recording",
       [](ControlCenterInputs& i) {
         i.recordingState = RecordingState::recording;
         // canEditShapes stays true from the reset in the loop, so the sections remain usable
         // during a take.
         i.isRecording = true;
       },
       false, true, false, false, false, true},
      {"paused with a timeline",
       [](ControlCenterInputs& i) {
         i.recordingState = RecordingState::paused;
         i.canStartRecording = true;
         i.canExport = true;
       },
       true, false, true, true, false, true},
      {"exporting",
       [](ControlCenterInputs& i) {
         i.recordingState = RecordingState::exporting;
         i.isExporting = true;
         i.exportProgress = 0.4;
         i.canEditShapes = false;
       },
       false, false, true, false, true, false},
      {"playing",
       [](ControlCenterInputs& i) {
         i.recordingState = RecordingState::playback;
         i.canEditShapes = false;
         // Export is expected to be enabled although canEditShapes is false: the gate covers the
         // sections, not this button.
         i.canExport = true;
       },
       false, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    apply([&](ControlCenterInputs& i) {
      // Each case starts from default inputs, so a flag set by one state, such as isExporting,
      // cannot leak into the next. canEditShapes becomes true before c.state runs, because the
      // states that close the gate set it back to false.
      i = ControlCenterInputs{};
      i.canEditShapes = true;
      i.permissionItems = test::allOptional();
      c.state(i);
    });
    EXPECT_TRUE(row().recordButton()->isVisible() && row().pauseButton()->isVisible()) << "both always present";
    EXPECT_EQ(row().recordButton()->isEnabled(), c.record);
    EXPECT_EQ(row().pauseButton()->isEnabled(), c.pause);
    EXPECT_EQ(row().countdownSwitch()->isEnabled(), c.countdown);
    EXPECT_EQ(row().exportButton()->isEnabled(), c.exportButton);
    EXPECT_EQ(view->exportProgressBar()->isVisible(), c.progress);
    // The braced list needs a single pointer type for the loop to deduce, hence the cast of the
    // layout section.
    for (QWidget* section :
         {view->sourcePair(), view->audioSlot(), static_cast<QWidget*>(view->layoutSection()), view->shapesSlot()})
      EXPECT_EQ(section->isEnabled(), c.gate);
    EXPECT_TRUE(view->aspectSection()->isEnabled()) << "Aspect is never gated";
  }
}

TEST_F(ControlCenterFixture, AGatedSectionIsDrawnAtReducedOpacity) {
  QLabel* title = view->layoutSection()->titleLabel();
  // The mask keeps the lowest byte of the blended colour, which is blue in a QRgb. It serves only
  // as a rough bound for the luminance, with 30 levels of slack below.
  const double usable = test::blend(Qt::white, 0.86, VornaPalette::panelBackground()) & 0xff;
  const double bright = brightestIn(*title);
  EXPECT_GT(bright, usable - 30) << "the title at full strength";
  test::saveGrabForReview(grabOf(*view), "control-center");
  apply([](ControlCenterInputs& i) { i.canEditShapes = false; });
  const double dimmed = brightestIn(*title);
  test::saveGrabForReview(grabOf(*view), "control-center-gated");
  // Uses the same luminance weights as brightestIn(), so the two values can be subtracted from
  // each other.
  const double panel = 0.2126 * VornaPalette::panelBackground().red() +
                       0.7152 * VornaPalette::panelBackground().green() +
                       0.0722 * VornaPalette::panelBackground().blue();
  // Drawing at opacity k gives panel + k * (bright - panel), so this quotient recovers k whatever
  // the colours are. With a panel of 30 and a title of 230, a dimmed title of 130 would give 100 /
  // 200 = 0.5.
  EXPECT_NEAR((dimmed - panel) / (bright - panel), ControlCenterView::kDimmedOpacity, 0.05);
  EXPECT_NEAR(brightestIn(*view->aspectSection()->titleLabel()), bright, 3) << "Aspect keeps its strength";
}

// The bar shows whole percents cut off, not rounded: 0.259 gives 25. Finite values are held within
// 0 to 100, while NaN and infinity (1.0 / 0.0) count as no progress, so infinity gives 0 and not
// 100.
TEST_F(ControlCenterFixture, ExportProgressIsShownClamped) {
  for (auto [progress, shown] : std::vector<std::pair<double, int>>{
           {0.25, 25}, {0.259, 25}, {-3, 0}, {7, 100}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1.0 / 0.0, 0}}) {
    apply([&](ControlCenterInputs& i) {
      i.isExporting = true;
      i.exportProgress = progress;
    });
    EXPECT_EQ(view->exportProgressBar()->value(), shown) << progress;
  }
}

TEST_F(ControlCenterFixture, RecordAndPauseStartTheirOperationOnceAndRecheckAtTheClick) {
  apply([](ControlCenterInputs& i) { i.canStartRecording = true; });
  QTest::mouseClick(row().recordButton(), Qt::LeftButton);
  EXPECT_EQ(workspace.count("startRecording"), 1);
  // The click has returned while the started operation still waits in the fake.
  EXPECT_EQ(workspace.gate.waiting(), 1u) << "the panel does not wait for the take";

  // The take started in the model; a second click before the refresh starts nothing.
  workspace.inputs.canStartRecording = false;
  workspace.inputs.isRecording = true;
  workspace.inputs.recordingState = RecordingState::recording;
  // Guards the next click: on a disabled button it would do nothing anyway, and the check at the
  // click would go untested.
  ASSERT_TRUE(row().recordButton()->isEnabled());
  QTest::mouseClick(row().recordButton(), Qt::LeftButton);
  EXPECT_EQ(workspace.count("startRecording"), 1);

  // Pause becomes clickable only once the panel has read isRecording.
  view->refreshNow();
  QTest::mouseClick(row().pauseButton(), Qt::LeftButton);
  EXPECT_EQ(workspace.count("pauseRecording"), 1);
  // Must be set before settle(), which lets the waiting operations finish, so that they end in
  // failure.
  workspace.failOperations = true;
  workspace.settle();
  EXPECT_TRUE(view->isEnabled()) << "a failed operation leaves the panel usable";
}

TEST_F(ControlCenterFixture, ThePanelMayGoWhileItsOperationWaits) {
  apply([](ControlCenterInputs& i) { i.canStartRecording = true; });
  QTest::mouseClick(row().recordButton(), Qt::LeftButton);
  // The panel is deleted between the start and the end of its operation. The last log entry then
  // shows that the operation still ran to its end.
  view.reset();
  workspace.settle();
  EXPECT_EQ(workspace.log.back(), "startRecording done");
}

TEST_F(ControlCenterFixture, CountdownSwitchStoresOnlyAChangedValueThenAutosaves) {
  SwitchToggle* toggle = row().countdownSwitch();
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(workspace.storedCountdown, true);
  // The last two log entries pin the order: the value is stored before the autosave, which would
  // otherwise save the old one.
  EXPECT_EQ((std::vector<std::string>{workspace.log.end() - 2, workspace.log.end()}),
            (std::vector<std::string>{"setRecordCountdownEnabled", "autosave"}));
  EXPECT_TRUE(toggle->isChecked());

  // The model already holds false; the switch still shows true until the refresh.
  workspace.inputs.isRecordCountdownEnabled = false;
  // Drops the calls of the first click, so the counts below cover the second click alone.
  workspace.calls.clear();
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(workspace.count("setRecordCountdownEnabled"), 0);
  EXPECT_EQ(workspace.count("autosave"), 0);
  EXPECT_FALSE(toggle->isChecked());
}

TEST_F(ControlCenterFixture, ExportPresentsTheFormOnlyWhenItCan) {
  apply([](ControlCenterInputs& i) { i.canExport = true; });
  QTest::mouseClick(row().exportButton(), Qt::LeftButton);
  EXPECT_EQ(workspace.count("presentExportForm"), 1);
  // Written without a refresh, so the button is still enabled and the click itself has to find
  // that export is no longer possible.
  workspace.inputs.canExport = false;
  QTest::mouseClick(row().exportButton(), Qt::LeftButton);
  EXPECT_EQ(workspace.count("presentExportForm"), 1);
}

TEST_F(ControlCenterFixture, ShowingThePanelRefreshesThePreviewsAndABurstRefreshesOnce) {
  EXPECT_EQ(workspace.count("refreshPreviews"), 1);
  workspace.inputs.elapsedTimeText = "01:15";
  int reads = 0;
  ControlCenterBinding counting = workspace.binding();
  // A copy of the original reader, captured by value below. Calling counting.read from inside its
  // own replacement would recurse without end.
  auto read = counting.read;
  counting.read = [&reads, read] {
    ++reads;
    return read();
  };
  ControlCenterView panel(counting);
  // Discards the reads made while the panel was constructed, so that only the burst is counted.
  reads = 0;
  for (int i = 0; i < 10; ++i) panel.scheduleRefresh();
  EXPECT_EQ(reads, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(panel.elapsedTimeLabel()->text(), "01:15");
}

// Seconds are cut off, so 3599.99 stays at 59:59. Minutes run on past 59 and may take three
// digits, as in 100:00 for 6000.5; negative values and NaN give 00:00.
TEST(RunningTimeText, WholeMinutesAndSecondsWithoutHours) {
  const std::vector<std::pair<double, const char*>> cases = {{0, "00:00"},
                                                             {75.9, "01:15"},
                                                             {3600, "60:00"},
                                                             {3599.99, "59:59"},
                                                             {-4, "00:00"},
                                                             {6000.5, "100:00"},
                                                             {std::numeric_limits<double>::quiet_NaN(), "00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(runningTimeText(seconds), text) << seconds;
}

TEST_F(ControlCenterFixture, TheScrollAreaShowsItsBarAndTheHeaderStays) {
  EXPECT_EQ(view->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(view->scrollArea()->verticalScrollBar()->isVisible());
  // The recording row ends up above the scroll area's top edge, so scrolling cannot move it away.
  EXPECT_LT(row().mapTo(view.get(), QPoint(0, 0)).y(), view->scrollArea()->y());
}

}  // namespace
}  // namespace vorna
