/*
 * Keeps a session from going idle by holding an idle inhibitor on a Wayland surface.
 * `inhibitWindow` gets the surface and display from Qt and passes them to `inhibit`, which makes a
 * private queue, collects the manager through the registry listener and creates the inhibitor. A
 * `Connection` gathers the proxies along the way, so one destructor serves both a failed attempt
 * and the end of a successful one.
 */
#include "capture/portal/WaylandIdleInhibit.hpp"

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstring>

#include "capture/portal/WaylandQueueDispatch.hpp"
#include "idle-inhibit-unstable-v1-client-protocol.h"

namespace vorna::portal {

// Every proxy made here lives on `queue`; they are destroyed before it.
struct WaylandIdleInhibit::Connection {
  wl_display* display = nullptr;
  // Borrowed like `display`: the destructor does not destroy it. It is kept for the comparison in
  // `isOnSurfaceOf`.
  wl_surface* surface = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  zwp_idle_inhibit_manager_v1* manager = nullptr;
  zwp_idle_inhibitor_v1* inhibitor = nullptr;

  // The null tests matter because `inhibit` can give up at any step, leaving the later members
  // unset.
  ~Connection() {
    if (inhibitor != nullptr) zwp_idle_inhibitor_v1_destroy(inhibitor);
    if (manager != nullptr) zwp_idle_inhibit_manager_v1_destroy(manager);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (queue != nullptr) {
      // The destroy requests go out now, not with the toolkit's next flush.
      wl_display_flush(display);
      wl_event_queue_destroy(queue);
    }
  }
};

namespace {

using Connection = WaylandIdleInhibit::Connection;

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* connection = static_cast<Connection*>(data);
  // Only the first manager is bound; a second would overwrite the pointer, and the first proxy
  // would not be destroyed.
  if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0 && connection->manager == nullptr) {
    connection->manager = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
  }
}
// Must exist although it does nothing: libwayland aborts when an event arrives for a null listener
// entry.
void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemoved};

}  // namespace

WaylandIdleInhibit::WaylandIdleInhibit(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

// Defaulted here because `unique_ptr` needs the complete `Connection` to delete it.
WaylandIdleInhibit::~WaylandIdleInhibit() = default;

std::unique_ptr<WaylandIdleInhibit> WaylandIdleInhibit::inhibit(wl_display* display, wl_surface* surface,
                                                                std::chrono::milliseconds wait) {
  if (display == nullptr || surface == nullptr) return nullptr;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto connection = std::make_unique<Connection>();
  connection->display = display;
  connection->surface = surface;
  connection->queue = wl_display_create_queue(display);
  if (connection->queue == nullptr) return nullptr;

  // The globals, on our queue.
  Connection& c = *connection;
  // The registry is stored straight into `c`, so it is destroyed with the connection even when
  // this call fails.
  if (!announceGlobals(c.display, c.queue, kRegistryListener, &c, deadline, c.registry)) return nullptr;
  if (c.manager == nullptr) return nullptr;

  // The inhibitor has no events: it holds from the request on, sent at once.
  c.inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(c.manager, surface);
  if (c.inhibitor == nullptr) return nullptr;
  wl_display_flush(c.display);
  // `new` is used because `std::make_unique` cannot reach the private constructor.
  return std::unique_ptr<WaylandIdleInhibit>(new WaylandIdleInhibit(std::move(connection)));
}

namespace {

wl_surface* surfaceOf(QWindow* window) {
  // The prefix test also accepts platform names such as `wayland-egl`.
  if (window == nullptr || qGuiApp == nullptr || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    return nullptr;
  if (!window->isVisible() || window->handle() == nullptr) return nullptr;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (native == nullptr) return nullptr;
  return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
}

}  // namespace

std::unique_ptr<WaylandIdleInhibit> WaylandIdleInhibit::inhibitWindow(QWindow* window, std::chrono::milliseconds wait) {
  wl_surface* surface = surfaceOf(window);
  if (surface == nullptr) return nullptr;
  // The native interface needs no second null test: `surfaceOf` gives a surface only after finding
  // one. A null display is turned away by `inhibit`.
  auto* display =
      static_cast<wl_display*>(QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
  return inhibit(display, surface, wait);
}

// A hidden window gives null here, which cannot match, since `inhibit` refuses a null surface.
bool WaylandIdleInhibit::isOnSurfaceOf(QWindow* window) const { return surfaceOf(window) == connection_->surface; }

}  // namespace vorna::portal
