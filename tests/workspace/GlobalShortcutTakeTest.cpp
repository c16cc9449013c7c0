// Global shortcuts on the test X server: combinations pressed through XTEST while a window of
// another client has the keyboard focus start and end a take of the real workspace; a
// combination another client grabbed first is reported, not lost.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../capture/XTestKeyboard.hpp"
#include "../capture/XTestWindows.hpp"
#include "TakeTestSupport.hpp"
#include "capture/x11/X11GlobalShortcuts.hpp"
#include "workspace/GlobalShortcutCommands.hpp"

namespace vorna {
namespace {

using test::runEventsUntil;

using GlobalShortcutTakeTest = test::TakeTest;

TEST_F(GlobalShortcutTakeTest, KeysTypedIntoAnotherClientsWindowStartAndEndATake) {
  test::XTestKeyboard other;
  const xcb_window_t editor = windows.create(test::uniqueTitle("Editor"), 1250, 80, 240, 180);
  other.focus(editor);
  model->sources().selectSource(option(SourceKind::displayCapture), SourceID::source1);
  model->setIsRecordCountdownEnabled(false);

  x11::X11GlobalShortcuts shortcuts;
  QObject::connect(&shortcuts, &GlobalShortcutService::activated,
                   [this](GlobalShortcutAction action) { performGlobalShortcut(*model, action); });
  shortcuts.bind(defaultGlobalShortcuts());
  for (const GlobalShortcutState& state : shortcuts.states()) ASSERT_TRUE(state.isBound) << state.problem.toStdString();

  // Record with CapsLock on and Pause with NumLock on: the server matches a grab's modifiers
  // exactly, so each lock needs a grab of its own.
  struct Step {
    const char* what;
    std::uint32_t lock;
    std::uint32_t key;
    RecordingState after;
  };
  const Step steps[] = {
      {"Record, CapsLock on", test::keysym::capsLock, 'o', RecordingState::recording},
      {"Pause, NumLock on", test::keysym::numLock, 'p', RecordingState::paused},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(other.type({step.lock}));
    ASSERT_TRUE(other.typeWithCtrlAltShift(step.key));
    ASSERT_TRUE(other.type({step.lock}));
    EXPECT_TRUE(
        runEventsUntil([&] { return model->recordingState() == step.after && !model->isPreparingRecording(); }));
    EXPECT_EQ(other.focused(), editor) << "the other client keeps the keyboard focus";
  }
  ASSERT_EQ(model->timeline().segments.size(), 1U);
  EXPECT_FALSE(model->timeline().segments[0].isOpen());
}

TEST(GlobalShortcuts, ACombinationAnotherClientGrabbedIsReportedAndTheOthersStayBound) {
  test::XTestKeyboard other;
  ASSERT_TRUE(other.grab('p'));
  x11::X11GlobalShortcuts shortcuts;
  QSignalSpy changed(&shortcuts, &GlobalShortcutService::statesChanged);
  shortcuts.bind(defaultGlobalShortcuts());
  EXPECT_EQ(changed.count(), 1);
  const std::vector<GlobalShortcutState> states = shortcuts.states();
  ASSERT_EQ(states.size(), 2U);
  EXPECT_EQ(states[0].action, GlobalShortcutAction::record);
  EXPECT_TRUE(states[0].isBound);
  EXPECT_TRUE(states[0].problem.isEmpty());
  EXPECT_EQ(states[1].action, GlobalShortcutAction::pause);
  EXPECT_FALSE(states[1].isBound);
  EXPECT_EQ(states[1].problem.toStdString(), "Another app already uses Ctrl+Alt+Shift+P.");

  // The grab the other client holds is its own still: none of ours stands in its way, and
  // ours of Record is refused to it.
  EXPECT_FALSE(other.grab('o'));
}

TEST(GlobalShortcuts, OnlyKeysWithCtrlAltOrSuperOrFunctionKeysAreTakenFromOtherClients) {
  // Another client's window has the keyboard and reads what is typed into it.
  test::XTestWindows windows;
  test::TestWindowSpec spec;
  spec.x = 1250;
  spec.y = 80;
  spec.width = 240;
  spec.height = 180;
  const xcb_window_t editor = windows.create(spec);
  windows.sync();
  test::XTestKeyboard other;
  other.focus(editor);
  other.listenForKeys(editor);

  x11::X11GlobalShortcuts shortcuts;
  int activated = 0;
  QObject::connect(&shortcuts, &GlobalShortcutService::activated, [&] { ++activated; });
  const struct {
    const char* what;
    QKeySequence keys;
    std::initializer_list<std::uint32_t> typed;
    bool bound;
  } cases[] = {
      {"a letter alone", QKeySequence(Qt::Key_R), {'r'}, false},
      {"a letter with Shift", QKeySequence(Qt::SHIFT | Qt::Key_R), {test::keysym::shiftL, 'r'}, false},
      {"Space alone", QKeySequence(Qt::Key_Space), {' '}, false},
      {"a function key alone", QKeySequence(Qt::Key_F9), {0xffc6}, true},
      {"a letter with Ctrl", QKeySequence(Qt::CTRL | Qt::Key_R), {test::keysym::controlL, 'r'}, true},
      {"a letter with Alt", QKeySequence(Qt::ALT | Qt::Key_R), {test::keysym::altL, 'r'}, true},
      {"a letter with Super", QKeySequence(Qt::META | Qt::Key_R), {0xffeb, 'r'}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shortcuts.bind({GlobalShortcut{GlobalShortcutAction::record, c.keys}});
    ASSERT_EQ(shortcuts.states().size(), 1U);
    const GlobalShortcutState state = shortcuts.states().front();
    EXPECT_EQ(state.isBound, c.bound);
    EXPECT_EQ(state.problem.toStdString(), c.bound ? "" : globalShortcutWithoutModifierProblem(c.keys).toStdString());
    // Four presses, as a user types: all reach the other client's window, or all reach Vorna.
    static_cast<void>(other.keyPressesReceived());
    activated = 0;
    for (int press = 0; press < 4; ++press) ASSERT_TRUE(other.type(c.typed));
    if (c.bound) {
      EXPECT_TRUE(runEventsUntil([&] { return activated == 4; }));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(activated, c.bound ? 4 : 0);
    const int reached = other.keyPressesReceived();
    // The editor gets every key pressed (a modifier's own press too), none of a grabbed one.
    if (c.bound) {
      EXPECT_EQ(reached, 4 * static_cast<int>(c.typed.size() - 1)) << "only the modifiers reach the editor";
    } else {
      EXPECT_EQ(reached, 4 * static_cast<int>(c.typed.size()));
    }
  }
  EXPECT_EQ(other.focused(), editor);
}

TEST(GlobalShortcuts, WithoutAnXServerNothingIsBoundAndTheStatesSaySo) {
  x11::X11GlobalShortcuts shortcuts(std::string(":987"));
  EXPECT_FALSE(shortcuts.isOffered());
  shortcuts.bind(defaultGlobalShortcuts());
  for (const GlobalShortcutState& state : shortcuts.states()) {
    EXPECT_FALSE(state.isBound);
    EXPECT_EQ(state.problem, globalShortcutsNotOfferedText());
  }
  EXPECT_EQ(shortcuts.reach(), globalShortcutsNotOfferedText());
}

}  // namespace
}  // namespace vorna
