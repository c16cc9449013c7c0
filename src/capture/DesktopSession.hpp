#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vorna {

// How displays and windows are captured on this desktop: through the X server (xcb), or,
// on a Wayland session, through the desktop's screen cast portal and PipeWire (also when
// DISPLAY is set for XWayland, which sees only the windows that run under it).
enum class DesktopSessionType { x11, wayland };

// The session named by the environment: Wayland when XDG_SESSION_TYPE is "wayland" or
// WAYLAND_DISPLAY is set and not empty, else X11. `variable` reads one variable.
DesktopSessionType desktopSessionType(const std::function<std::optional<std::string>(const char*)>& variable);
// The session of this process's environment.
DesktopSessionType currentDesktopSessionType();

}  // namespace vorna
