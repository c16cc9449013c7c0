// The timeline's keyboard shortcuts as a user presses them: real key events through the
// window (so the key monitor, Qt's shortcut map and the window's own actions all see them),
// on the real workspace model, read back from the model and the view.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/TimelineModelBinding.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/EditingTestSupport.hpp"

namespace vorna::test {
namespace {

// Holds the focus and records the keys that reach it, that is the keys the timeline passed.
class KeyRecorder final : public QWidget {
 public:
  explicit KeyRecorder(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(20);
  }
  std::vector<int> keys;

 protected:
  // The base handler is not called, because it would ignore the event and let it travel on to the
  // parent window. A key that arrives here ends here.
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class TimelineShortcutKeysTest : public EditingModelTest {
 protected:
  void SetUp() override {
    // The chunks span 0 to 7, 7 to 12 and 12 to 20 seconds, with the playhead at 5, inside the
    // first. The times expected in the tests below follow from these numbers.
    model = pausedModel(timelineOf({7, 5, 8}), 5);
    window = std::make_unique<QWidget>();
    applyVornaStyle(*qApp);
    applyDarkPalette(*window);
    auto* layout = new QVBoxLayout(window.get());
    recorder = new KeyRecorder(window.get());
    view = new TimelinePlaceholderView(window.get());
    layout->addWidget(recorder);
    layout->addWidget(view, 1);
    quit = new QAction(QStringLiteral("Quit Vorna"), window.get());
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window->addAction(quit);
    QObject::connect(quit, &QAction::triggered, [this] { ++quits; });
    binding = std::make_unique<TimelineModelBinding>(*model, *view);
    window->resize(1000, 640);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The focus sits beside the timeline, not in it, so a shortcut that acts does so without the
    // timeline being focused, and a key the timeline declines has somewhere to land. The window
    // has to be active first.
    recorder->setFocus();
  }
  void TearDown() override {
    // The binding was built on references to the model and the view, so it goes first: resetting
    // the window deletes the view along with its other children.
    binding.reset();
    window.reset();
  }

  // A press and release through the window, as the X server delivers them.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
  }
  // Looks at the last recorded key only, then forgets them all, so an answer covers the presses
  // since the previous call. Asking twice about one press gives false the second time.
  bool passed(Qt::Key key) {
    const bool reached = !recorder->keys.empty() && recorder->keys.back() == key;
    recorder->keys.clear();
    return reached;
  }

  std::unique_ptr<RecordingWorkspaceModel> model;
  std::unique_ptr<QWidget> window;
  KeyRecorder* recorder = nullptr;
  TimelinePlaceholderView* view = nullptr;
  QAction* quit = nullptr;
  int quits = 0;
  std::unique_ptr<TimelineModelBinding> binding;
};

// While recording, the timeline declines its keys: Space goes to the focused widget, and Ctrl+Q,
// which would otherwise trim, is left to the window's action. The unchanged duration of 20 shows
// that quitting did not trim as well.
TEST_F(TimelineShortcutKeysTest, NotEditableEverythingPassesAndCtrlQQuits) {
  model->setRecordingState(RecordingState::recording);
  press(Qt::Key_Space);
  EXPECT_TRUE(passed(Qt::Key_Space));
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  press(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quits, 1) << "the window's own Quit";
  EXPECT_EQ(model->timeline().duration, 20);
}

TEST_F(TimelineShortcutKeysTest, CtrlQTrimsTheStartWhileEditableAndQuitDoesNotFire) {
  press(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(passed(Qt::Key_Q));
  EXPECT_DOUBLE_EQ(model->timeline().duration, 15) << "everything before the playhead at 5 s";
  // Undo brings the 5 seconds back and redo removes them again, so the undo stack ends with the
  // one trim on it instead of growing with each step.
  press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(model->timeline().duration, 20);
  press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(model->timeline().duration, 15) << "Ctrl+Shift+Z redoes";
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
}

// A key can also be swallowed: it neither acts nor reaches the focused widget. With nothing to
// play, Space ends that way.
TEST_F(TimelineShortcutKeysTest, EmptyTimelineSwallowsSpace) {
  model->setTimeline(timelineOf({}));
  press(Qt::Key_Space);
  EXPECT_FALSE(passed(Qt::Key_Space));
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
}

TEST_F(TimelineShortcutKeysTest, WhilePlayingOnlySpaceAAndZoomAct) {
  model->playback().togglePlayback();
  ASSERT_TRUE(model->playback().isPlaybackPlaying());
  const TimelineProject before = model->timeline();
  // Each key is asked about right after its press, because passed() empties the record. Comparing
  // the whole timeline after the loop catches an edit made by any of them.
  for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Up, Qt::Key_H, Qt::Key_Q, Qt::Key_C}) {
    press(key);
    EXPECT_TRUE(passed(key)) << key;
  }
  EXPECT_EQ(model->timeline(), before);
  press(Qt::Key_Equal, Qt::ControlModifier);
  // One step from the initial zoom of 0 adds 0.08.
  EXPECT_NEAR(view->timelineZoom(), 0.08, 1e-9);
  press(Qt::Key_A);
  EXPECT_EQ(model->editing().selectedSegmentIDs().size(), 1u) << "the chunk under the playhead";
  press(Qt::Key_Space);
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  EXPECT_FALSE(passed(Qt::Key_Space));
}

TEST_F(TimelineShortcutKeysTest, ArrowsStepAndModifiedArrowsPass) {
  // Fifteen frames at 30 per second are half a second, so 5 becomes 4.5. The plain arrow then adds
  // a single frame, 1/30 of a second.
  press(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_NEAR(model->currentTime(), 4.5, 1e-9) << "15 frames at 30 per second";
  press(Qt::Key_Right);
  EXPECT_NEAR(model->currentTime(), 4.5 + 1.0 / 30, 1e-9);
  const double at = model->currentTime();
  for (auto [key, modifiers] : {std::pair{Qt::Key_Left, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                std::pair{Qt::Key_Left, Qt::KeyboardModifiers(Qt::AltModifier)},
                                std::pair{Qt::Key_Up, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
    press(key, modifiers);
    EXPECT_TRUE(passed(key)) << key << " " << modifiers;
  }
  // Compared exactly, because a passed arrow must not touch the time at all. The steps need a
  // tolerance for the rounding of 1/30.
  EXPECT_EQ(model->currentTime(), at);
  // A held key's auto-repeated presses act per press.
  QTest::simulateEvent(window->windowHandle(), true, Qt::Key_Right, Qt::NoModifier, QString(), false);
  // The last argument marks this press as an auto-repeat, with no release before it. Two presses
  // move two frames, hence the 2/30 expected below.
  QTest::simulateEvent(window->windowHandle(), true, Qt::Key_Right, Qt::NoModifier, QString(), true);
  QTest::simulateEvent(window->windowHandle(), false, Qt::Key_Right, Qt::NoModifier, QString(), false);
  EXPECT_NEAR(model->currentTime(), at + 2.0 / 30, 1e-9);
}

TEST_F(TimelineShortcutKeysTest, ShiftedLettersPassUnlessCtrlIsHeld) {
  const auto ids = segmentIDs(model->timeline());
  press(Qt::Key_A, Qt::ShiftModifier);
  EXPECT_TRUE(passed(Qt::Key_A));
  press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(passed(Qt::Key_A));
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
  // Ctrl+G groups the two selected neighbours, Ctrl+Shift+G ungroups them.
  model->editing().selectSegment(ids[0], false);
  // The second argument adds to the selection instead of replacing it, so both chunks are selected
  // when Ctrl+G arrives.
  model->editing().selectSegment(ids[1], true);
  press(Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(model->timeline().segmentGroups.size(), 1u);
  press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(model->timeline().segmentGroups.empty());
}

TEST_F(TimelineShortcutKeysTest, CutsTheRangeOnlyWhenOneIsSet) {
  press(Qt::Key_C);
  EXPECT_FALSE(passed(Qt::Key_C)) << "swallowed";
  EXPECT_EQ(model->timeline().duration, 20);
  EXPECT_TRUE(model->editing().undoStack().empty());
  // The two points are set in reverse order on purpose: the cut still takes the span from 2 to 5,
  // so 20 seconds become 17, and the In point is gone afterwards.
  model->editing().setEditRangeStart(5);
  model->editing().setEditRangeEnd(2);
  press(Qt::Key_C);
  EXPECT_DOUBLE_EQ(model->timeline().duration, 17);
  EXPECT_FALSE(model->editing().editRangeStart());
}

TEST_F(TimelineShortcutKeysTest, XSplitsTheSelectedShapeElseTheChunk) {
  const auto ids = segmentIDs(model->timeline());
  model->editing().selectSegment(ids[0], false);
  model->laneEditing().addShape();  // from the cursor at 5 s to the end, selected
  ASSERT_EQ(model->timeline().shapeClips.size(), 1u);
  press(Qt::Key_X);
  EXPECT_EQ(model->timeline().shapeClips.size(), 1u) << "the shape starts at the cursor: nothing to split";
  EXPECT_EQ(model->timeline().segments.size(), 3u) << "the chunk is not selected any more";
  // At 9 the cursor is inside the selected shape, which runs from 5 to 20, so X now makes two
  // shapes. It is also inside the second chunk, yet the chunk count stays at 3: the shape goes
  // first.
  model->playback().seek(9);
  press(Qt::Key_X);
  EXPECT_EQ(model->timeline().shapeClips.size(), 2u);
  EXPECT_EQ(model->timeline().segments.size(), 3u);

  // With no shape selected any more, the same key at the same cursor falls through to the selected
  // chunk, 7 to 12, and splits it at 9.
  model->editing().clearSelectionOrRange();
  model->editing().selectSegment(ids[1], false);
  press(Qt::Key_X);
  EXPECT_EQ(model->timeline().segments.size(), 4u);
}

TEST_F(TimelineShortcutKeysTest, ZoomKeysStopAtTheirEnds) {
  // A step of 0.08 would overshoot at both ends, to 1.04 here and to -0.04 below. The zoom is
  // clamped, so the results are exactly 1 and 0.
  view->setTimelineZoom(0.96);
  press(Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(view->timelineZoom(), 1.0);
  view->setTimelineZoom(0.04);
  press(Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(view->timelineZoom(), 0.0);
  view->setTimelineZoom(0.5);
  press(Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(view->timelineZoom(), 0.0);
}

TEST_F(TimelineShortcutKeysTest, LettersMoveTheCursorAndSetPoints) {
  press(Qt::Key_E);
  EXPECT_EQ(model->currentTime(), 20);
  press(Qt::Key_S);
  EXPECT_EQ(model->currentTime(), 0);
  // Up goes to the next chunk boundary: from 0 to 7, then from 7 to 12. The In point, the Out
  // point and the highlight land on those times.
  press(Qt::Key_Up);
  EXPECT_EQ(model->currentTime(), 7);
  press(Qt::Key_I);
  press(Qt::Key_Up);
  press(Qt::Key_O);
  EXPECT_EQ(model->editing().editRangeStart(), 7.0);
  EXPECT_EQ(model->editing().editRangeEnd(), 12.0);
  press(Qt::Key_H);
  ASSERT_EQ(model->timeline().highlights.size(), 1u);
  EXPECT_EQ(model->timeline().highlights[0].timestamp, 12);
  press(Qt::Key_Escape);
  EXPECT_FALSE(model->editing().editRangeStart());
  EXPECT_FALSE(passed(Qt::Key_Escape));
}

TEST_F(TimelineShortcutKeysTest, KeysPassWhileTheSheetIsOpen) {
  view->setShortcutsSheetPresented(true);
  ASSERT_TRUE(view->isShortcutsSheetPresented());
  press(Qt::Key_Space);
  press(Qt::Key_H);
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  EXPECT_TRUE(model->timeline().highlights.empty());
  view->setShortcutsSheetPresented(false);
  // Lets the closing of the sheet finish before its state is read. The H pressed afterwards must
  // act again, which shows that the block ended with the sheet.
  QApplication::processEvents();
  EXPECT_FALSE(view->isShortcutsSheetPresented());
  press(Qt::Key_H);
  EXPECT_EQ(model->timeline().highlights.size(), 1u);
}

}  // namespace
}  // namespace vorna::test
