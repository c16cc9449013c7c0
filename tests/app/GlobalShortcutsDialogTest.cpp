// The "Global Shortcuts" dialog on the test X server, with the real X11 key grabs behind it:
// the keys shown, a combination another client holds reported under its row, a new key typed
// into the row kept and bound, "Restore Defaults" and a desktop that offers none.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cstdlib>

#include "app/shell/GlobalShortcutsDialog.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/x11/KeyboardMapping.hpp"
#include "capture/x11/X11GlobalShortcuts.hpp"
#include "support/WidgetGrabs.hpp"

namespace vorna::test {
namespace {

// Forgets the keys a test chose, before and after it.
class GlobalShortcutsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { QSettings().remove(QStringLiteral("GlobalShortcuts")); }
  void TearDown() override { QSettings().remove(QStringLiteral("GlobalShortcuts")); }
};

// Another client that holds Ctrl+Alt+Shift+P on the root window for as long as it lives.
class PauseKeysHolder {
 public:
  PauseKeysHolder() : connection_(xcb_connect(nullptr, nullptr)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const x11::KeyboardMapping keyboard = x11::KeyboardMapping::read(connection_);
    const auto modifiers = keyboard.modifierMask(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_grab_key_checked(connection_, 1, root, *modifiers, keyboard.keycodes('p').front(),
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    held_ = error == nullptr;
    std::free(error);
  }
  ~PauseKeysHolder() { xcb_disconnect(connection_); }
  PauseKeysHolder(const PauseKeysHolder&) = delete;
  PauseKeysHolder& operator=(const PauseKeysHolder&) = delete;
  bool held() const { return held_; }

 private:
  xcb_connection_t* connection_;
  bool held_ = false;
};

TEST_F(GlobalShortcutsDialogTest, ShowsTheKeysReportsAHeldOneAndTakesANewOne) {
  PauseKeysHolder other;
  ASSERT_TRUE(other.held());
  x11::X11GlobalShortcuts service;
  service.bind(savedGlobalShortcuts());
  GlobalShortcutsDialog dialog(service);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

  EXPECT_EQ(dialog.recordKeys().keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+Shift+O")));
  EXPECT_EQ(dialog.pauseKeys().keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+Shift+P")));
  EXPECT_EQ(dialog.reachText().text().toStdString(), "These keys start and end a take while another app is in front.");
  EXPECT_TRUE(dialog.ruleText().isVisible());
  EXPECT_EQ(dialog.ruleText().text(), globalShortcutRuleText());
  EXPECT_FALSE(dialog.recordProblem().isVisible());
  EXPECT_TRUE(dialog.pauseProblem().isVisible());
  EXPECT_EQ(dialog.pauseProblem().text().toStdString(), "Another app already uses Ctrl+Alt+Shift+P.");
  saveGrabForReview(dialog, QStringLiteral("global-shortcuts-held"));

  // The user clicks the Pause field and types Ctrl+Alt+Shift+K; the field ends its editing
  // on its own a moment after the last key.
  QTest::mouseClick(&dialog.pauseKeys(), Qt::LeftButton);
  QTest::keyClick(&dialog.pauseKeys(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  const QKeySequence typed(QStringLiteral("Ctrl+Alt+Shift+K"));
  ASSERT_TRUE(runEventsUntil([&] { return service.states().size() == 2 && service.states()[1].keys == typed; }));
  EXPECT_FALSE(dialog.pauseProblem().isVisible());
  EXPECT_EQ(dialog.pauseKeys().keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+Shift+K")));
  for (const GlobalShortcutState& state : service.states()) EXPECT_TRUE(state.isBound);
  EXPECT_EQ(savedGlobalShortcuts()[1].keys, QKeySequence(QStringLiteral("Ctrl+Alt+Shift+K")));
  saveGrabForReview(dialog, QStringLiteral("global-shortcuts-changed"));

  QTest::mouseClick(&dialog.restoreDefaultsButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.pauseKeys().keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+Shift+P")));
  EXPECT_EQ(savedGlobalShortcuts(), defaultGlobalShortcuts());
  EXPECT_TRUE(dialog.pauseProblem().isVisible()) << "the other client still holds the default";
}

TEST_F(GlobalShortcutsDialogTest, AKeyTypedWithoutCtrlAltOrSuperIsNotBoundAndTheRowSaysWhy) {
  x11::X11GlobalShortcuts service;
  service.bind(savedGlobalShortcuts());
  GlobalShortcutsDialog dialog(service);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

  // The user clicks the Record field and types R alone.
  QTest::mouseClick(&dialog.recordKeys(), Qt::LeftButton);
  QTest::keyClick(&dialog.recordKeys(), Qt::Key_R);
  const QKeySequence typed(Qt::Key_R);
  ASSERT_TRUE(runEventsUntil([&] { return service.states().size() == 2 && service.states()[0].keys == typed; }));
  EXPECT_FALSE(service.states()[0].isBound);
  EXPECT_TRUE(service.states()[1].isBound);
  EXPECT_TRUE(dialog.recordProblem().isVisible());
  EXPECT_EQ(dialog.recordProblem().text().toStdString(),
            "R alone would take that key from every app. Use it with Ctrl, Alt or Super, or choose a function key.");
  EXPECT_FALSE(dialog.pauseProblem().isVisible());
  saveGrabForReview(dialog, QStringLiteral("global-shortcuts-without-modifier"));
}

TEST_F(GlobalShortcutsDialogTest, ADesktopWithoutGlobalShortcutsSaysSoAndOffersNoFields) {
  x11::X11GlobalShortcuts service(std::string(":987"));
  service.bind(savedGlobalShortcuts());
  GlobalShortcutsDialog dialog(service);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.reachText().text(), globalShortcutsNotOfferedText());
  EXPECT_FALSE(dialog.recordKeys().isEnabled());
  EXPECT_FALSE(dialog.pauseKeys().isEnabled());
  EXPECT_FALSE(dialog.restoreDefaultsButton().isEnabled());
  EXPECT_FALSE(dialog.ruleText().isVisible());
  EXPECT_FALSE(dialog.pauseProblem().isVisible());
  saveGrabForReview(dialog, QStringLiteral("global-shortcuts-not-offered"));
}

}  // namespace
}  // namespace vorna::test
