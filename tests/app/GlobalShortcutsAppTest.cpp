// The global shortcuts of the application as `main` starts it, on the test X server: bound at
// the start with the saved keys, so that Ctrl+Alt+Shift+O and Ctrl+Alt+Shift+P typed through
// XTEST while another client's window has the keyboard focus start and end a take of the open
// project; the keys shown from the "Vorna" menu, and a combination another client held first
// reported there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "../capture/XTestKeyboard.hpp"
#include "../capture/XTestWindows.hpp"
#include "EndToEndFixture.hpp"
#include "ShellTestSupport.hpp"
#include "app/shell/GlobalShortcutsDialog.hpp"
#include "support/WidgetGrabs.hpp"

namespace vorna::test {
namespace {

class GlobalShortcutsInTheApp : public EndToEndTest {
 protected:
  // The dialog that the "Vorna" menu's "Global Shortcuts..." opens.
  GlobalShortcutsDialog* openDialog() {
    QAction* action = app->window().globalShortcutsAction();
    if (action == nullptr || !app->window().appMenu()->actions().contains(action)) return nullptr;
    action->trigger();
    GlobalShortcutsDialog* dialog = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
          dialog = app->window().findChild<GlobalShortcutsDialog*>();
          return dialog != nullptr && dialog->isVisible();
        },
        5000);
    return shown ? dialog : nullptr;
  }
};

TEST_F(GlobalShortcutsInTheApp, KeysTypedWhileAnotherClientHasTheFocusStartAndEndATake) {
  start();
  QTest::mouseClick(home()->createButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 5000));
  RecordingWorkspaceModel& model = *app->rootView().model();
  ASSERT_TRUE(bindDisplayWithoutCountdown(model));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.take().canStartRecording(); }, 10000));

  // Another application's window takes the keyboard.
  XTestWindows windows;
  TestWindowSpec spec;
  spec.x = 1400;
  spec.y = 100;
  spec.netWmName = "Editor " + std::to_string(::getpid());
  const xcb_window_t editor = windows.create(spec);
  windows.sync();
  XTestKeyboard other;
  other.focus(editor);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app->window().isActiveWindow(); }, 5000));

  ASSERT_TRUE(other.typeWithCtrlAltShift('o'));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.recordingState() == RecordingState::recording; }, 20000))
      << model.captureStatus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.take().isRecording() && !model.isPreparingRecording(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.timeline().duration >= 0.5; }, 20000));
  ASSERT_TRUE(other.typeWithCtrlAltShift('p'));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.recordingState() == RecordingState::paused; }, 20000))
      << model.captureStatus();
  EXPECT_EQ(other.focused(), editor) << "the other client keeps the keyboard focus";
  EXPECT_FALSE(app->window().isActiveWindow());
  ASSERT_EQ(model.timeline().segments.size(), 1U);
  EXPECT_FALSE(model.timeline().segments[0].isOpen());
}

TEST_F(GlobalShortcutsInTheApp, TheMenuShowsTheKeysAndACombinationAnotherClientHoldsIsReported) {
  XTestKeyboard other;
  ASSERT_TRUE(other.grab('p'));
  start();
  GlobalShortcutsDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr) << "Global Shortcuts... in the Vorna menu opens the dialog";
  EXPECT_EQ(dialog->recordKeys().keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+Shift+O")));
  EXPECT_EQ(dialog->pauseKeys().keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+Shift+P")));
  EXPECT_FALSE(dialog->recordProblem().isVisible()) << "Record is bound";
  EXPECT_TRUE(dialog->pauseProblem().isVisible());
  EXPECT_EQ(dialog->pauseProblem().text().toStdString(), "Another app already uses Ctrl+Alt+Shift+P.");
  saveGrabForReview(*dialog, QStringLiteral("app-global-shortcuts-held"));
  // The application's own grab of Record stands: the other client cannot take it.
  EXPECT_FALSE(other.grab('o'));
}

}  // namespace
}  // namespace vorna::test
