// The desktop's dialog belongs to the application's window: on an X server the portal is
// told the window's X id, so the desktop attaches its dialog there instead of floating it.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QSettings>
#include <QTest>
#include <QWidget>

#include "../PortalTestSession.hpp"
#include "capture/portal/PortalParentWindow.hpp"
#include "capture/portal/PortalScreenSources.hpp"

namespace vorna {
namespace {

TEST(PortalParentWindowTest, TheDialogIsAttachedToTheWindowTheUserWorksIn) {
  test::TestScreenCastDesktop desktop;
  ASSERT_TRUE(desktop.reachable()) << "run under scripts/with-portal-session";
  QSettings().clear();
  QWidget window;
  window.resize(400, 300);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QString expected = QStringLiteral("x11:%1").arg(static_cast<qulonglong>(window.winId()), 0, 16);
  EXPECT_EQ(portal::activeTopLevelWindow(), window.windowHandle());
  EXPECT_EQ(portal::PortalParentWindow(window.windowHandle()).identifier(), expected);
  EXPECT_EQ(portal::PortalParentWindow(nullptr).identifier(), QString());

  portal::PortalScreenSources sources(QDBusConnection::sessionBus());
  const portal::PortalChoice choice = QCoro::waitFor(sources.choose(portal::PortalSourceKind::window, "parent"));
  ASSERT_EQ(choice.outcome, portal::PortalOutcome::granted) << choice.failure.toStdString();
  EXPECT_EQ(desktop.lastParentWindow(), expected);
}

}  // namespace
}  // namespace vorna
