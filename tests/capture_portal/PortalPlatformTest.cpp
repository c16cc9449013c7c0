// The capture services of a Wayland session: displays and windows through the portal, window
// staging refused, screen access granted while a screen cast portal answers.
#include <gtest/gtest.h>

#include <QDBusConnection>

#include "PortalTestSession.hpp"
#include "capture/CaptureServices.hpp"
#include "capture/portal/PortalPlatform.hpp"

namespace vorna {
namespace {

TEST(PortalPlatformTest, AWaylandSessionCapturesThroughThePortalAndStagesNoWindows) {
  qputenv("XDG_SESSION_TYPE", "wayland");
  CaptureServices::Platform platform = CaptureServices::linuxPlatform();
  qunsetenv("XDG_SESSION_TYPE");
  EXPECT_NE(dynamic_cast<portal::PortalContent*>(platform.shareableContent.get()), nullptr);
  EXPECT_NE(dynamic_cast<portal::PortalStreams*>(platform.screenStreams.get()), nullptr);
  EXPECT_TRUE(platform.permissions->screenCaptureAccessGranted());
  EXPECT_FALSE(platform.windows->isTrusted());
  EXPECT_FALSE(platform.windows->setFrame(1, Rect(0, 0, 100, 100)));
  // Nothing is shared until the user chooses it.
  const auto content = platform.shareableContent->currentContent();
  ASSERT_TRUE(content.has_value());
  EXPECT_TRUE(content->displays.empty());
  EXPECT_TRUE(content->windows.empty());
}

TEST(PortalPlatformTest, ScreenAccessIsRefusedWhereNoPortalAnswers) {
  // A bus without the portal: the test session's own bus minus the portal is not to be had,
  // so a connection that is not connected stands for a desktop without one.
  portal::PortalCapturePermissionService service(nullptr, QDBusConnection(QStringLiteral("no-such-connection")));
  EXPECT_FALSE(service.screenCaptureAccessGranted());
}

}  // namespace
}  // namespace vorna
