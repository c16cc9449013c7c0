/*
 * Drives the menu bar popover through setInputs and checks what it shows for a given set of
 * inputs. Chips, state block, buttons and canvas are read back through the view's accessors, while
 * strengths of colour are measured in a grab of the view. Clicks go through the real buttons and
 * end in two counters that the fixture's callbacks raise. Inputs left out of a test keep their
 * defaults, so a test sets only what it is about.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/menubar/MenuBarPopoverParts.hpp"
#include "app/menubar/VornaMenuBarPopoverView.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna::test {
namespace {

// A chosen source 1 whose name is too long for a chip, so that the same data serves the tooltip
// checks and the width check.
SourceDefinition display() {
  SourceDefinition source;
  source.id = SourceID::source1;
  source.kind = SourceKind::displayCapture;
  source.displayName = "Built-in Display With A Rather Long Name That Would Not Fit";
  return source;
}

class PopoverViewTest : public ::testing::Test {
 protected:
  PopoverViewTest() {
    view.show();
    // EXPECT and not ASSERT: GoogleTest's fatal assertions return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }

  // Colour of the view at a point given in the part's own coordinates. The point is moved to the
  // view's coordinates and then scaled, because a grab is in device pixels: (4, 18) in a part at
  // (10, 100) is (14, 118) in the view, and (28, 236) in the image at ratio 2.
  QColor pixelOf(QWidget* part, QPoint at) {
    const QImage image = view.grab().toImage();
    return image.pixelColor(part->mapTo(&view, at) * image.devicePixelRatio());
  }

  // Declared before the view, so that they are still there for its callbacks until the view is
  // destroyed.
  int records = 0;
  int pauses = 0;
  VornaMenuBarPopoverView view{{.startRecording = [this] { ++records; }, .pauseRecording = [this] { ++pauses; }}};
};

TEST_F(PopoverViewTest, ChipsFollowTheChosenSourcesAndMicrophone) {
  // Tips and symbols are listed in chip order: source 1, source 2, audio.
  struct Case {
    const char* what;
    SourceDefinition source2;
    bool source1Unavailable;
    std::optional<AudioInputDefinition> microphone;
    QStringList tips;
    QStringList symbols;
  };
  SourceDefinition window = SourceDefinition::placeholder(SourceID::source2);
  window.kind = SourceKind::windowCapture;
  window.displayName = "Terminal";
  const std::vector<Case> cases = {
      {"nothing but source 1",
       SourceDefinition::placeholder(SourceID::source2),
       false,
       std::nullopt,
       {QStringLiteral("Source 1: ") + QString::fromStdString(display().displayName),
        QStringLiteral("Source 2: Not selected"), QStringLiteral("Audio: Not selected")},
       {QStringLiteral("display.fill"), QStringLiteral("questionmark.video"), QStringLiteral("waveform.circle")}},
      {"everything chosen, source 1 gone",
       window,
       true,
       AudioInputDefinition{"sine", "Sine Source"},
       {QStringLiteral("Source 1 unavailable"), QStringLiteral("Source 2: Terminal"),
        QStringLiteral("Audio: Sine Source")},
       {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("rectangle.on.rectangle.fill"),
        QStringLiteral("waveform.circle.fill")}},
  };
  // The cases share one view, so the second also proves that chips leave the state the first one
  // gave them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MenuBarPopoverInputs inputs;
    inputs.source1 = display();
    inputs.source2 = c.source2;
    inputs.isSource1Unavailable = c.source1Unavailable;
    inputs.selectedAudioInput = c.microphone;
    view.setInputs(inputs);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(view.chip(i)->toolTip(), c.tips[i]);
      // The accessible name repeats the tooltip, so a screen reader gets the full name even where
      // the chip has no room for it.
      EXPECT_EQ(view.chip(i)->accessibleName(), c.tips[i]);
      EXPECT_EQ(view.chip(i)->property(kSymbolNameProperty).toString(), c.symbols[i]);
    }
  }
  // Long names never widen the popover.
  EXPECT_EQ(view.width(), 420);
  // After the last case source 1 still has the long name and source 2 is "Terminal", yet the chips
  // must be equally wide. One pixel is allowed for a width that does not halve evenly.
  EXPECT_NEAR(view.chip(0)->width(), view.chip(1)->width(), 1);
}

TEST_F(PopoverViewTest, ChipsAreDrawnFaintWhenUnsetAndStrongWhenChosen) {
  MenuBarPopoverInputs inputs;
  inputs.source1 = display();
  view.setInputs(inputs);
  // Lets pending events run before the grab.
  QTest::qWait(20);
  saveGrabForReview(view, QStringLiteral("menu-bar-popover-chips"));
  const QPoint edge(4, 18);  // inside the chip, beside its symbol
  const QColor chosen = pixelOf(view.chip(0), edge);
  const QColor unset = pixelOf(view.chip(1), edge);
  const QColor background = VornaPalette::panelBackground();
  // Source 1's blue at 0.4 over the panel; source 2's green at only 0.06.
  EXPECT_GT(chosen.blue() - background.blue(), 60);
  // A tint at 0.06 can move a channel by at most 0.06 x 255, about 15, which stays under 20. At
  // 0.4 a rise of more than 60 needs a tint whose blue is over 150 above the panel's.
  EXPECT_LT(std::abs(unset.green() - background.green()), 20);
}

TEST_F(PopoverViewTest, StateBlockAndButtonsFollowTheTake) {
  // State alone does not decide the label: playback reads "Playing" or "Playback" by the playing
  // flag, and countdown turns into "Starting…" once the take is starting. The time is ready-made
  // text that the view shows as it is, so 75:03 is not turned into hours.
  struct Case {
    const char* what;
    RecordingState state;
    bool playing;
    bool canStart;
    bool isRecording;
    bool isTakeStarting;
    QString time;
    QString label;
    QColor dot;
  };
  const std::vector<Case> cases = {
      {"ready", RecordingState::idle, false, true, false, false, "00:00", "Ready", VornaPalette::accent()},
      {"recording", RecordingState::recording, false, false, true, false, "00:07", "Recording",
       VornaPalette::recording()},
      {"paused", RecordingState::paused, false, true, false, false, "75:03", "Paused", VornaPalette::systemYellow()},
      {"playing", RecordingState::playback, true, false, false, false, "00:02", "Playing", VornaPalette::accent()},
      {"standing", RecordingState::playback, false, true, false, false, "00:02", "Playback", VornaPalette::accent()},
      {"counting down", RecordingState::countdown, false, false, false, false, "00:00", "Countdown",
       VornaPalette::warning()},
      // After the countdown, until the take records: Pause is kept for the take's first instant.
      {"starting", RecordingState::countdown, false, false, false, true, "00:00", "Starting…", VornaPalette::warning()},
      {"exporting", RecordingState::exporting, false, false, false, false, "00:09", "Exporting",
       VornaPalette::withOpacity(Qt::white, 0.55)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MenuBarPopoverInputs inputs;
    inputs.recordingState = c.state;
    inputs.isPlaybackPlaying = c.playing;
    inputs.canStartRecording = c.canStart;
    inputs.isRecording = c.isRecording;
    inputs.isTakeStarting = c.isTakeStarting;
    inputs.elapsedTimeText = c.time;
    view.setInputs(inputs);
    EXPECT_EQ(view.stateBlock()->label(), c.label);
    EXPECT_EQ(view.stateBlock()->timeText(), c.time);
    EXPECT_EQ(view.stateBlock()->dotColor(), c.dot);
    EXPECT_EQ(view.recordButton()->isEnabled(), c.canStart);
    // Pause has no flag of its own in the inputs; either of these two enables it. Record follows
    // canStartRecording.
    EXPECT_EQ(view.pauseButton()->isEnabled(), c.isRecording || c.isTakeStarting);
  }
}

TEST_F(PopoverViewTest, RecordAndPauseClickThroughOnlyWhileEnabled) {
  MenuBarPopoverInputs inputs;
  inputs.canStartRecording = true;
  view.setInputs(inputs);
  QTest::qWait(20);
  saveGrabForReview(view, QStringLiteral("menu-bar-popover-ready"));
  // Near the button's left edge, to hit the fill and not the symbol.
  const QPoint fill(6, 10);
  // Record enabled: the accent fill at full strength; Pause dimmed.
  const QColor record = pixelOf(view.recordButton(), fill);
  EXPECT_GT(record.green(), 170);
  // Both buttons get the same real mouse click, so only the enabled state can make the counters
  // differ.
  QTest::mouseClick(view.recordButton(), Qt::LeftButton);
  QTest::mouseClick(view.pauseButton(), Qt::LeftButton);
  EXPECT_EQ(records, 1);
  EXPECT_EQ(pauses, 0);

  inputs.canStartRecording = false;
  inputs.isRecording = true;
  inputs.recordingState = RecordingState::recording;
  view.setInputs(inputs);
  QTest::qWait(20);
  saveGrabForReview(view, QStringLiteral("menu-bar-popover-recording"));
  // Record dimmed: its fill at 0.28, the whole at 0.46.
  const QColor dimmed = pixelOf(view.recordButton(), fill);
  // 0.28 x 0.46 leaves about 0.13 of the fill, which adds at most 33 of 255 to the green, far from
  // the 170 asked of the enabled button.
  EXPECT_LT(dimmed.green(), 90);
  QTest::mouseClick(view.recordButton(), Qt::LeftButton);
  QTest::mouseClick(view.pauseButton(), Qt::LeftButton);
  // Still 1 from the first round: the click on the dimmed Record was not counted.
  EXPECT_EQ(records, 1);
  EXPECT_EQ(pauses, 1);
}

TEST_F(PopoverViewTest, PreviewIsTheLiveCompositionThreeHundredSixtyHigh) {
  EXPECT_EQ(view.canvas()->height(), 360);
  EXPECT_EQ(view.recordButton()->width(), 44);
  MenuBarPopoverInputs inputs;
  inputs.canvas.recordCountdownValue = 2;
  inputs.canvas.showsTransitionPreview = true;
  view.setInputs(inputs);
  EXPECT_EQ(view.canvas()->inputs().recordCountdownValue, 2);
  // The canvas values set above must arrive unchanged, while shape editing and safe zones, which
  // the test does not ask for, stay off in the popover.
  EXPECT_FALSE(view.canvas()->inputs().canEditShapes);
  EXPECT_FALSE(view.canvas()->inputs().showsSafeZones);
}

}  // namespace
}  // namespace vorna::test
