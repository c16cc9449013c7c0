// Which Qt platform the real program runs on, started as a user starts it, on the test X server:
// xcb on an X11 session, and xcb too on a Wayland session whose compositor cannot be reached
// while an X server (XWayland) can. The Wayland session itself: tests/app_wayland.
#include <gtest/gtest.h>

#include "StartedProgram.hpp"
#include "support/TempDir.hpp"

namespace vorna::test {
namespace {

TEST(PlatformChoice, OnX11TheProgramRunsOnXcbAndWithoutACompositorItFallsBackToIt) {
  struct Case {
    const char* what;
    const char* sessionType;
    const char* waylandDisplay;  // none: unset
  };
  const Case cases[] = {
      {"an X11 session", "x11", nullptr},
      {"no session type, X only", nullptr, nullptr},
      {"a Wayland session whose compositor is gone", "wayland", "vorna-no-compositor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    StartedProgram program(folder.path(), {}, [&](QProcessEnvironment& environment) {
      environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
      environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
      if (c.sessionType) environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(c.sessionType));
      if (c.waylandDisplay)
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.waylandDisplay));
    });
    EXPECT_TRUE(program.reachesHome(20000)) << program.whatItSaid().toStdString();
    EXPECT_TRUE(program.mapsPlatform("libqxcb"));
  }
}

}  // namespace
}  // namespace vorna::test
