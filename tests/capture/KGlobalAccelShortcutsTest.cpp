// KDE's shortcut service asked as it hangs: a service on a private bus that owns KDE's names
// (org.kde.kglobalaccel, inside org.kde.KWin) and answers nothing. The start and the shortcuts
// dialog ask it through `bind`, which must return at once and say, after its bounded wait, that
// the shortcuts cannot be reached. (The real service, KWin's, is asked in the KDE session's
// tests.)
#include <gtest/gtest.h>

#include <chrono>

#include "capture/EventLoopWait.hpp"
#include "capture/portal/KGlobalAccelShortcuts.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/UnansweringService.hpp"

namespace vorna {
namespace {

using test::runEventsUntil;

TEST(KGlobalAccelShortcuts, AServiceThatNeverAnswersHoldsUpNothingAndTheStatesSaySo) {
  test::PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  test::UnansweringService kwin(bus.connect(QStringLiteral("kwin")),
                                {QStringLiteral("org.kde.KWin"), QStringLiteral("org.kde.kglobalaccel")});
  ASSERT_TRUE(kwin.ownsNames());
  const QDBusConnection vorna = bus.connect(QStringLiteral("vorna"));
  ASSERT_TRUE(portal::KGlobalAccelShortcuts::isOn(vorna));

  const std::chrono::milliseconds answerWait(400);
  portal::KGlobalAccelShortcuts shortcuts(vorna, QStringLiteral("vorna-test"), answerWait);
  int changed = 0;
  QObject::connect(&shortcuts, &GlobalShortcutService::statesChanged, [&] { ++changed; });
  // The start binds the saved keys, and the dialog binds each change: neither waits for the
  // service (Qt's own wait for an answer is 25 s a call).
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto before = std::chrono::steady_clock::now();
    shortcuts.bind(defaultGlobalShortcuts());
    EXPECT_LT(std::chrono::steady_clock::now() - before, answerWait) << "bind waited for the service";
    for (const GlobalShortcutState& state : shortcuts.states()) {
      EXPECT_FALSE(state.isBound);
      EXPECT_EQ(state.problem.toStdString(), "") << "no answer yet";
    }
  }
  ASSERT_TRUE(runEventsUntil([&] { return changed > 0; }));
  EXPECT_EQ(changed, 1) << "the first bind was overtaken by the second";
  ASSERT_EQ(shortcuts.states().size(), 2U);
  for (const GlobalShortcutState& state : shortcuts.states()) {
    EXPECT_FALSE(state.isBound);
    EXPECT_EQ(state.problem.toStdString(), "The desktop's global shortcuts cannot be reached.");
  }
  EXPECT_FALSE(kwin.callsTaken().isEmpty());
  EXPECT_TRUE(kwin.callsTaken().contains(QStringLiteral("doRegister")));
}

}  // namespace
}  // namespace vorna
