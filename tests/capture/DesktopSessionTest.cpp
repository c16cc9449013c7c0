// Which capture path a desktop session takes, from its environment.
#include <gtest/gtest.h>

#include <map>

#include "capture/DesktopSession.hpp"

namespace vorna {
namespace {

TEST(DesktopSessionTest, AWaylandSessionTakesThePortalPathEvenWithXWayland) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    DesktopSessionType expected;
  };
  // Either the session type wayland or a WAYLAND_DISPLAY that is not empty is enough for Wayland,
  // even beside the type tty. DISPLAY does not count against it, since XWayland sets it in a
  // Wayland session too; x11 is what remains, also with nothing set.
  const Case cases[] = {
      {"an X11 session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, DesktopSessionType::x11},
      {"no session type, only DISPLAY", {{"DISPLAY", ":0"}}, DesktopSessionType::x11},
      {"nothing set", {}, DesktopSessionType::x11},
      {"a Wayland session", {{"XDG_SESSION_TYPE", "wayland"}}, DesktopSessionType::wayland},
      {"Wayland with XWayland's DISPLAY",
       {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
       DesktopSessionType::wayland},
      {"only WAYLAND_DISPLAY", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, DesktopSessionType::wayland},
      {"a tty session type with WAYLAND_DISPLAY",
       {{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", "wayland-1"}},
       DesktopSessionType::wayland},
      {"an empty WAYLAND_DISPLAY", {{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}}, DesktopSessionType::x11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An unset variable gives nullopt and an empty one an empty string, so the last case does
    // reach the function as a value without text. The lambda refers to c and is used only within
    // this round of the loop.
    const auto read = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(desktopSessionType(read), c.expected);
  }
}

}  // namespace
}  // namespace vorna
