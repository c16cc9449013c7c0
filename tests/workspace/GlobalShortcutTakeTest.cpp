// Global shortcuts on the test X server: combinations pressed through XTEST while a window of
// another client has the keyboard focus start and end a take of the real workspace; a
// combination another client grabbed first is reported, not lost.
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <QSignalSpy>
#include <cstdlib>

#include "TakeTestSupport.hpp"
#include "capture/x11/KeyboardMapping.hpp"
#include "capture/x11/X11GlobalShortcuts.hpp"
#include "workspace/GlobalShortcutCommands.hpp"

namespace vorna {
namespace {

using test::runEventsUntil;

constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kShiftL = 0xffe1;
constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint32_t kCapsLock = 0xffe5;
constexpr std::uint32_t kNumLock = 0xff7f;

// Another client of the X server: it owns a window that has the keyboard focus, types through
// XTEST as a user at the keyboard would, and may grab a combination for itself.
class OtherClient {
 public:
  OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    keyboard_ = x11::KeyboardMapping::read(connection_);
  }
  ~OtherClient() { xcb_disconnect(connection_); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  // Gives `window` the keyboard focus.
  void focus(xcb_window_t window) {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
  }
  xcb_window_t focused() {
    auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const xcb_window_t window = reply != nullptr ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return window;
  }

  // Presses the keys of `keysyms` in order and lets them go in reverse.
  void type(std::initializer_list<std::uint32_t> keysyms) {
    std::vector<xcb_keycode_t> held;
    for (std::uint32_t keysym : keysyms) {
      const std::vector<xcb_keycode_t> codes = keyboard_.keycodes(keysym);
      ASSERT_FALSE(codes.empty()) << "the test keyboard has keysym " << std::hex << keysym;
      xcb_test_fake_input(connection_, XCB_KEY_PRESS, codes.front(), XCB_CURRENT_TIME, root_, 0, 0, 0);
      held.push_back(codes.front());
    }
    for (auto code = held.rbegin(); code != held.rend(); ++code)
      xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, root_, 0, 0, 0);
    sync();
  }

  // Grabs Ctrl+Alt+Shift with `keysym` on the root window for itself; false when refused.
  bool grab(std::uint32_t keysym) {
    const auto modifiers = keyboard_.modifierMask(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_grab_key_checked(connection_, 1, root_, *modifiers, keyboard_.keycodes(keysym).front(),
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    return error == nullptr;
  }

 private:
  void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  x11::KeyboardMapping keyboard_;
};

using GlobalShortcutTakeTest = test::TakeTest;

TEST_F(GlobalShortcutTakeTest, KeysTypedIntoAnotherClientsWindowStartAndEndATake) {
  OtherClient other;
  const xcb_window_t editor = windows.create(test::uniqueTitle("Editor"), 1250, 80, 240, 180);
  other.focus(editor);
  model->selectSource(option(SourceKind::displayCapture), SourceID::source1);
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
      {"Record, CapsLock on", kCapsLock, 'o', RecordingState::recording},
      {"Pause, NumLock on", kNumLock, 'p', RecordingState::paused},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    other.type({step.lock});
    other.type({kControlL, kAltL, kShiftL, step.key});
    other.type({step.lock});
    EXPECT_TRUE(
        runEventsUntil([&] { return model->recordingState() == step.after && !model->isPreparingRecording(); }));
    EXPECT_EQ(other.focused(), editor) << "the other client keeps the keyboard focus";
  }
  ASSERT_EQ(model->timeline().segments.size(), 1U);
  EXPECT_FALSE(model->timeline().segments[0].isOpen());
}

TEST(GlobalShortcuts, ACombinationAnotherClientGrabbedIsReportedAndTheOthersStayBound) {
  OtherClient other;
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
