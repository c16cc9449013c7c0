#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture/ShareableContent.hpp"

namespace vorna::x11 {

class XcbConnection;

// The shareable content of an X server.
//
// Displays are the RandR monitors, in the server's order (one display covering the root
// window when RandR lists none), identified by their first output. Windows are the window
// manager's client list (_NET_CLIENT_LIST), or the root window's children when no window
// manager keeps one, as on a bare Xvfb. Desktops, docks, menus, tooltips, notifications and
// other transient roles are left out, and so are input-only windows and, without a window
// manager, override-redirect popups. A window's application is its _NET_WM_PID with that
// process's name; its WM_CLASS class stands for the bundle identifier and for the name when
// the process is unknown. Dialogs and ordinary windows are layer 0; utility windows, toolbars
// and splash screens float above (layer 3).
//
// Keeps one connection open between calls and opens a new one when it broke. Any thread: the
// calls are serialised (the recorders and previewers ask on the main thread, the source lists
// are read on a thread of their own).
class X11ShareableContentProvider final : public ShareableContentProvider {
 public:
  // `displayName`: the X display to read (nothing: the DISPLAY of the environment).
  explicit X11ShareableContentProvider(std::optional<std::string> displayName = std::nullopt);
  ~X11ShareableContentProvider() override;

  std::optional<ShareableContent> currentContent() override;

 private:
  std::optional<std::string> displayName_;
  std::mutex lock_;
  std::unique_ptr<XcbConnection> connection_;  // guarded by lock_
};

}  // namespace vorna::x11
