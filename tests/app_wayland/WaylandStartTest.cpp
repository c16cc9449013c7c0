// The real program started as a user starts it on a Wayland desktop with no X server: it runs
// on Qt's Wayland platform and reaches its home screen; a platform the user chose stands.
#include <gtest/gtest.h>

#include "app/StartedProgram.hpp"
#include "support/TempDir.hpp"

namespace vorna::test {
namespace {

TEST(WaylandStart, WithoutAnXServerTheProgramRunsOnWaylandAndReachesItsHomeScreen) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "run under scripts/with-gnome-session";
  ASSERT_TRUE(qEnvironmentVariableIsEmpty("DISPLAY")) << "the session is to have no X server";
  TempDir folder;
  StartedProgram program(folder.path());
  ASSERT_TRUE(program.reachesHome(30000)) << program.whatItSaid().toStdString();
  EXPECT_TRUE(program.mapsPlatform("libqwayland"));
  EXPECT_FALSE(program.mapsPlatform("libqxcb"));
}

TEST(WaylandStart, APlatformTheUserChoseStands) {
  struct Case {
    const char* what;
    QStringList arguments;
    const char* variable;  // QT_QPA_PLATFORM; none: unset
  };
  const Case cases[] = {
      {"the variable", {}, "offscreen"},
      {"the argument", {QStringLiteral("-platform"), QStringLiteral("offscreen")}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    StartedProgram program(folder.path(), c.arguments, [&](QProcessEnvironment& environment) {
      if (c.variable) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.variable));
    });
    ASSERT_TRUE(program.reachesHome(30000)) << program.whatItSaid().toStdString();
    EXPECT_TRUE(program.mapsPlatform("libqoffscreen"));
    EXPECT_FALSE(program.mapsPlatform("libqwayland"));
  }
}

}  // namespace
}  // namespace vorna::test
