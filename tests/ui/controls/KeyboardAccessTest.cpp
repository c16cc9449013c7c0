// The keyboard on the shared controls: Return presses whatever button has the focus, as Space
// does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "ControlsTestSupport.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SwitchToggle.hpp"

namespace vorna::test {
namespace {

// Runs three kinds of button through one table of key presses and counts the clicked signals that
// come of each press. Every button gets a host window of its own, takes the focus there, goes
// through the whole table and is then disabled for a last Return. The keys go to the host's
// window, not to the button, so they reach it only by way of the focus.
TEST(KeyboardAccess, ReturnAndSpacePressTheFocusedButton) {
  const struct {
    const char* what;
    std::function<QAbstractButton*(QWidget*)> make;
  } buttons[] = {
      {"a styled button",
       [](QWidget* parent) { return new StyledButton("Export", "square.and.arrow.up", ButtonLook::bordered, parent); }},
      {"a switch", [](QWidget* parent) { return new SwitchToggle("Countdown Record", parent); }},
      {"a tool button",
       [](QWidget* parent) {
         auto* button = new QToolButton(parent);
         button->setFocusPolicy(Qt::StrongFocus);
         return button;
       }},
  };
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The clicked signals expected of one press and release: plain Return, keypad Enter and Space
    // give 1, while Return with Control or Shift, or a letter, gives 0.
    int clicks;
  } keys[] = {
      {Qt::Key_Return, Qt::NoModifier, 1},    {Qt::Key_Enter, Qt::KeypadModifier, 1},
      {Qt::Key_Space, Qt::NoModifier, 1},     {Qt::Key_Return, Qt::ControlModifier, 0},
      {Qt::Key_Return, Qt::ShiftModifier, 0}, {Qt::Key_A, Qt::NoModifier, 0},
  };
  for (const auto& b : buttons) {
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    QAbstractButton* button = b.make(&host);
    row->addWidget(button);
    showOnPanel(host, {240, 48});
    host.activateWindow();
    // A widget has the keyboard focus only in an active window, so hasFocus() below could fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus()) << b.what;
    for (const auto& k : keys) {
      // A new spy for each key, so its count starts at 0 and leaves out the clicks of earlier
      // keys.
      QSignalSpy clicked(button, &QAbstractButton::clicked);
      QTest::keyClick(host.windowHandle(), k.key, k.modifiers);
      EXPECT_EQ(clicked.count(), k.clicks) << b.what << ", key " << k.key << " with " << k.modifiers.toInt();
    }
    button->setEnabled(false);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(host.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 0) << b.what << ": a disabled button does nothing";
  }
}

}  // namespace
}  // namespace vorna::test
