#pragma once

#include <QString>
#include <chrono>
#include <memory>

struct wl_display;
struct wl_surface;

namespace vorna::portal {

// A toplevel surface exported through the compositor's xdg-foreign protocol (v2 where offered,
// else v1, the only one GNOME 43's mutter offers): the compositor names it with a handle that
// another client (the desktop portal) uses to attach its own window to it. The handle is valid as long as this
// object lives; destroying it withdraws the export.
//
// The exchange runs on an event queue of its own, so the toolkit's own queue is never
// dispatched from here. `exportSurface` blocks its caller for at most `wait`: a compositor
// without xdg-foreign gives nothing at once, one that does not answer in time gives nothing
// then. `surface` must have a toplevel role and be mapped (the compositor ends a client that
// exports any other surface). Main thread only; the display must outlive the export.
class WaylandToplevelExport {
 public:
  static std::unique_ptr<WaylandToplevelExport> exportSurface(wl_display* display, wl_surface* surface,
                                                              std::chrono::milliseconds wait);
  ~WaylandToplevelExport();
  WaylandToplevelExport(const WaylandToplevelExport&) = delete;
  WaylandToplevelExport& operator=(const WaylandToplevelExport&) = delete;

  // The compositor's handle; never empty.
  const QString& handle() const;

  struct Connection;

 private:
  explicit WaylandToplevelExport(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> connection_;
};

}  // namespace vorna::portal
