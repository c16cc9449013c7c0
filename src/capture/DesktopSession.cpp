/*
 * Decides between Wayland and X11 from two environment variables, read through a function that the
 * caller can replace.
 */
#include "capture/DesktopSession.hpp"

#include <cstdlib>

namespace vorna {

DesktopSessionType desktopSessionType(const std::function<std::optional<std::string>(const char*)>& variable) {
  const std::optional<std::string> sessionType = variable("XDG_SESSION_TYPE");
  if (sessionType && *sessionType == "wayland") return DesktopSessionType::wayland;
  const std::optional<std::string> waylandDisplay = variable("WAYLAND_DISPLAY");
  // Reached for any session type other than "wayland", so "x11" together with WAYLAND_DISPLAY set
  // to "wayland-0" still gives Wayland.
  if (waylandDisplay && !waylandDisplay->empty()) return DesktopSessionType::wayland;
  return DesktopSessionType::x11;
}

DesktopSessionType currentDesktopSessionType() {
  return desktopSessionType([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace vorna
