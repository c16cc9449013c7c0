#pragma once

#include <QString>
#include <chrono>
#include <memory>

class QWindow;

namespace vorna::portal {

class WaylandToplevelExport;

// How the desktop portal names a window of ours as the parent of its dialogs, so that the
// desktop attaches the dialog to it, and what keeps that name valid:
// - on an X server, "x11:<window id in hex>";
// - on a Wayland compositor, "wayland:<handle>", the handle of the window's surface exported
//   through the compositor's xdg-foreign protocol. The export lives as long as this object:
//   keep it until the portal answered the request that carries the name.
// The name is empty (the desktop places its dialog itself) for no window, a window that is not
// shown or is a popup, another platform, a compositor without xdg-foreign, or one that does
// not hand out a handle within `handleWait`; asking never blocks longer than that.
// Main thread only.
class PortalParentWindow {
 public:
  static constexpr std::chrono::milliseconds kHandleWait{500};

  PortalParentWindow();  // names no window
  explicit PortalParentWindow(QWindow* window, std::chrono::milliseconds handleWait = kHandleWait);
  ~PortalParentWindow();
  PortalParentWindow(PortalParentWindow&&) noexcept;
  PortalParentWindow& operator=(PortalParentWindow&&) noexcept;

  const QString& identifier() const { return identifier_; }

 private:
  QString identifier_;
  std::unique_ptr<WaylandToplevelExport> export_;  // Wayland only
};

// The application's window the user is working in: the top of the transient chain of the
// window with the focus, else the first visible top-level window; none without one.
QWindow* activeTopLevelWindow();

}  // namespace vorna::portal
