// Global shortcuts through KDE's GlobalShortcuts portal, the real xdg-desktop-portal and
// xdg-desktop-portal-kde in front of KWin's shortcut service: the portal is found offered, the
// binding is answered, and a combination the desktop did not give is reported for each action,
// never left as if bound. (xdg-desktop-portal 1.16 knows no application id for a program that
// is not sandboxed, and KDE Plasma 5.27 then registers nothing.)
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QSignalSpy>

#include "capture/EventLoopWait.hpp"
#include "capture/GlobalShortcuts.hpp"
#include "capture/portal/PortalGlobalShortcuts.hpp"

namespace vorna {
namespace {

using test::runEventsUntil;

// Whether the desktop answered for every action: bound, or with the reason it is not.
bool answered(const GlobalShortcutService& service) {
  const std::vector<GlobalShortcutState> states = service.states();
  return !states.empty() && std::all_of(states.begin(), states.end(),
                                        [](const auto& state) { return state.isBound || !state.problem.isEmpty(); });
}

TEST(KdeGlobalShortcuts, ThePortalIsOfferedAndEveryActionIsBoundOrSaysWhyNot) {
  portal::PortalGlobalShortcuts shortcuts(QDBusConnection::sessionBus());
  QSignalSpy changed(&shortcuts, &GlobalShortcutService::statesChanged);
  shortcuts.bind(defaultGlobalShortcuts());
  ASSERT_TRUE(runEventsUntil([&] { return answered(shortcuts); }));
  EXPECT_TRUE(shortcuts.isOffered());
  EXPECT_NE(shortcuts.reach(), globalShortcutsNotOfferedText());
  EXPECT_GE(changed.count(), 1);
  const std::vector<GlobalShortcutState> states = shortcuts.states();
  ASSERT_EQ(states.size(), 2U);
  for (const GlobalShortcutState& state : states) {
    SCOPED_TRACE(globalShortcutActionName(state.action).toStdString());
    EXPECT_EQ(state.keys, defaultGlobalShortcuts()[state.action == GlobalShortcutAction::record ? 0 : 1].keys);
    if (!state.isBound) {
      EXPECT_EQ(state.problem.toStdString(),
                QStringLiteral("The desktop did not give %1 to %2.")
                    .arg(state.keys.toString(QKeySequence::NativeText), globalShortcutActionName(state.action))
                    .toStdString());
    }
  }
}

}  // namespace
}  // namespace vorna
