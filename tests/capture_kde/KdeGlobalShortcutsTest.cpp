// Global shortcuts through KDE's GlobalShortcuts portal, the real xdg-desktop-portal and
// xdg-desktop-portal-kde in front of KWin's shortcut service: the portal is found offered, the
// binding is answered, and a combination the desktop did not give is reported for each action,
// never left as if bound. (xdg-desktop-portal 1.16 knows no application id for a program that
// is not sandboxed, and KDE Plasma 5.27 then registers nothing.) And KDE's own shortcut
// service, KWin's org.kde.kglobalaccel, which the app uses on KDE Plasma: both actions bound,
// a combination typed on the session's keyboard (KWin's fake input) reaching the app while
// another app's window is in front, and keys another action holds reported as such. A bind
// overtaken by the next one leaves no portal session of its own open.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>

#include "KdeDesktop.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/GlobalShortcuts.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "capture/portal/KGlobalAccelShortcuts.hpp"
#include "capture/portal/PortalGlobalShortcuts.hpp"

namespace vorna {
namespace {

using test::runEventLoopFor;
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

// The portal's sessions open for the connection `bus`: the nodes under its session folder.
QStringList openPortalSessions(const QDBusConnection& bus) {
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  const QDBusMessage introspected = QDBusConnection(bus).call(
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                     QStringLiteral("/org/freedesktop/portal/desktop/session/") + sender,
                                     QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                     QStringLiteral("Introspect")),
      QDBus::Block, 10'000);
  QStringList sessions;
  const QRegularExpression node(QStringLiteral("<node name=\"([^\"]+)\""));
  for (const QRegularExpressionMatch& match : node.globalMatch(introspected.arguments().value(0).toString()))
    sessions << match.captured(1);
  return sessions;
}

TEST(KdeGlobalShortcuts, ABindOvertakenBeforeThePortalAnsweredLeavesNoSessionOfItsOwn) {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  portal::PortalGlobalShortcuts shortcuts(bus);
  shortcuts.bind(defaultGlobalShortcuts());
  ASSERT_TRUE(runEventsUntil([&] { return answered(shortcuts); }));
  ASSERT_TRUE(runEventsUntil([&] { return openPortalSessions(bus).size() == 1; }))
      << openPortalSessions(bus).join(QLatin1Char(' ')).toStdString();

  // The dialog binds each change at once: the second bind overtakes the first while the portal
  // has taken the first one's CreateSession and not yet answered it.
  shortcuts.bind(defaultGlobalShortcuts());
  shortcuts.bind(defaultGlobalShortcuts());
  ASSERT_TRUE(runEventsUntil([&] { return answered(shortcuts); }));
  EXPECT_TRUE(runEventsUntil([&] { return openPortalSessions(bus).size() == 1; }, std::chrono::seconds(10)))
      << "open: " << openPortalSessions(bus).join(QLatin1Char(' ')).toStdString();
}

TEST(KdeGlobalShortcuts, KdesOwnServiceBindsBothActionsAndTheKeyboardReachesThem) {
  test::KdeDesktop desktop;
  ASSERT_TRUE(desktop.isReady()) << desktop.lastError().toStdString();
  const std::unique_ptr<GlobalShortcutService> shortcuts = makeDesktopGlobalShortcutService();
  ASSERT_NE(dynamic_cast<portal::KGlobalAccelShortcuts*>(shortcuts.get()), nullptr);
  QSignalSpy changed(shortcuts.get(), &GlobalShortcutService::statesChanged);
  std::vector<GlobalShortcutAction> activated;
  QObject::connect(shortcuts.get(), &GlobalShortcutService::activated,
                   [&](GlobalShortcutAction action) { activated.push_back(action); });
  shortcuts->bind(defaultGlobalShortcuts());
  ASSERT_TRUE(runEventsUntil([&] { return answered(*shortcuts); }));
  EXPECT_TRUE(shortcuts->isOffered());
  EXPECT_EQ(changed.count(), 1);
  const std::vector<GlobalShortcutState> states = shortcuts->states();
  ASSERT_EQ(states.size(), 2U);
  for (const GlobalShortcutState& state : states) {
    SCOPED_TRACE(globalShortcutActionName(state.action).toStdString());
    EXPECT_TRUE(state.isBound);
    EXPECT_EQ(state.problem.toStdString(), "");
  }

  // Another app's window in front, which has the keyboard.
  QProcess other;
  other.start(QStringLiteral("zenity"),
              {QStringLiteral("--info"), QStringLiteral("--title=Another app"), QStringLiteral("--text=In front")});
  const auto closeOther = qScopeGuard([&] {
    other.kill();
    other.waitForFinished();
  });
  ASSERT_TRUE(runEventsUntil([&] {
    const std::vector<test::KWinWindow> windows = desktop.windows(QStringLiteral("Another app"));
    return !windows.empty() && windows.front().isActive;
  }));

  const struct {
    std::uint32_t letter;
    GlobalShortcutAction action;
  } presses[] = {{KEY_O, GlobalShortcutAction::record}, {KEY_P, GlobalShortcutAction::pause}};
  for (const auto& press : presses) {
    SCOPED_TRACE(globalShortcutActionName(press.action).toStdString());
    activated.clear();
    ASSERT_TRUE(desktop.pressKeys({KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTSHIFT, press.letter}))
        << desktop.lastError().toStdString();
    ASSERT_TRUE(runEventsUntil([&] { return !activated.empty(); }));
    runEventLoopFor(100);
    EXPECT_EQ(activated, std::vector<GlobalShortcutAction>{press.action});
  }
}

TEST(KdeGlobalShortcuts, KdesOwnServiceSaysWhichKeysAnotherActionHoldsAndLetsKeysSwap) {
  // A component of its own, with keys no other test asks for: the keys of an action whose app
  // has gone stay with it.
  portal::KGlobalAccelShortcuts shortcuts(QDBusConnection::sessionBus(), QStringLiteral("vorna-test"));
  const QKeySequence first(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Y);
  const QKeySequence second(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_U);
  // KWin's own "Close Window".
  const QKeySequence held(Qt::ALT | Qt::Key_F4);
  shortcuts.bind(
      {GlobalShortcut{GlobalShortcutAction::record, held}, GlobalShortcut{GlobalShortcutAction::pause, first}});
  ASSERT_TRUE(runEventsUntil([&] { return answered(shortcuts); }));
  std::vector<GlobalShortcutState> states = shortcuts.states();
  ASSERT_EQ(states.size(), 2U);
  EXPECT_FALSE(states[0].isBound);
  EXPECT_EQ(states[0].problem.toStdString(),
            QStringLiteral("Another app already uses %1.").arg(held.toString(QKeySequence::NativeText)).toStdString());
  EXPECT_TRUE(states[1].isBound);

  // Keys moving from one action to the other are never found held by the other.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    shortcuts.bind({GlobalShortcut{GlobalShortcutAction::record, round == 0 ? first : second},
                    GlobalShortcut{GlobalShortcutAction::pause, round == 0 ? second : first}});
    ASSERT_TRUE(runEventsUntil([&] { return answered(shortcuts); }));
    states = shortcuts.states();
    ASSERT_EQ(states.size(), 2U);
    for (const GlobalShortcutState& state : states) {
      SCOPED_TRACE(globalShortcutActionName(state.action).toStdString());
      EXPECT_TRUE(state.isBound);
      EXPECT_EQ(state.problem.toStdString(), "");
    }
  }
}

}  // namespace
}  // namespace vorna
