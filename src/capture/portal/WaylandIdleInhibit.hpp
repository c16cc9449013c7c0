#pragma once

#include <chrono>
#include <memory>

class QWindow;
struct wl_display;
struct wl_surface;

namespace vorna::portal {

// An inhibitor of the compositor's idle-inhibit protocol (zwp_idle_inhibit_manager_v1) on a
// surface: while it lives and the compositor shows the surface, the session does not go idle,
// so the compositor neither blanks nor locks the screen, and tells no idle watcher (swayidle
// and its kind) that the user left. Sway and the other wlroots compositors and KWin honour
// it. Destroying it lets the session go idle again.
//
// The exchange runs on an event queue of its own, so the toolkit's own queue is never
// dispatched from here. `inhibit` blocks its caller for at most `wait` while it looks for the
// protocol: a compositor without it gives nothing at once, one that does not answer in time
// gives nothing then. `surface` must be a live surface of `display`. Main thread only; the
// display must outlive the inhibitor.
class WaylandIdleInhibit {
 public:
  static constexpr std::chrono::milliseconds kWait{500};

  static std::unique_ptr<WaylandIdleInhibit> inhibit(wl_display* display, wl_surface* surface,
                                                     std::chrono::milliseconds wait = kWait);
  // The same on the surface of `window`: where the application runs on a Wayland compositor
  // and the window is shown (a shown window has a surface); nothing elsewhere.
  static std::unique_ptr<WaylandIdleInhibit> inhibitWindow(QWindow* window, std::chrono::milliseconds wait = kWait);
  // Whether the inhibitor is on the surface `window` has now (a window that was hidden and
  // shown again has a new surface).
  bool isOnSurfaceOf(QWindow* window) const;
  ~WaylandIdleInhibit();
  WaylandIdleInhibit(const WaylandIdleInhibit&) = delete;
  WaylandIdleInhibit& operator=(const WaylandIdleInhibit&) = delete;

  struct Connection;

 private:
  explicit WaylandIdleInhibit(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> connection_;
};

}  // namespace vorna::portal
