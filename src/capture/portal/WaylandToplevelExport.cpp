/*
 * Exports a surface through xdg-foreign and keeps the handle by which another client can refer to
 * it. `exportSurface` makes a private queue, lets the registry listener bind the exporters,
 * requests the export and waits for the event that fills in the handle. The `Connection` is the
 * listeners' data as well as the owner of the proxies, so it must stay at one address while they
 * live.
 */
#include "capture/portal/WaylandToplevelExport.hpp"

#include <wayland-client.h>

#include <cstring>
#include <functional>

#include "capture/portal/WaylandQueueDispatch.hpp"
#include "xdg-foreign-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"

namespace vorna::portal {

// Every proxy made here lives on `queue`; they are destroyed before it.
struct WaylandToplevelExport::Connection {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  zxdg_exporter_v2* exporterV2 = nullptr;
  zxdg_exporter_v1* exporterV1 = nullptr;
  zxdg_exported_v2* exportedV2 = nullptr;
  zxdg_exported_v1* exportedV1 = nullptr;
  // Empty until the compositor's handle event arrives; `exportSurface` takes a non-empty value as
  // the sign that the export is complete.
  QString handle;

  // Destroying the exported object revokes its handle, so the handle is of use only while this
  // connection lives. The null tests cover the protocol version not used and attempts that ended
  // early.
  ~Connection() {
    if (exportedV2 != nullptr) zxdg_exported_v2_destroy(exportedV2);
    if (exportedV1 != nullptr) zxdg_exported_v1_destroy(exportedV1);
    if (exporterV2 != nullptr) zxdg_exporter_v2_destroy(exporterV2);
    if (exporterV1 != nullptr) zxdg_exporter_v1_destroy(exporterV1);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (queue != nullptr) {
      // The destroy requests go out now, not with the toolkit's next flush.
      wl_display_flush(display);
      wl_event_queue_destroy(queue);
    }
  }
};

namespace {

using Clock = std::chrono::steady_clock;
using Connection = WaylandToplevelExport::Connection;

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* connection = static_cast<Connection*>(data);
  // Both versions are bound when both are announced, because globals may come in any order; the
  // choice between them waits until all are known.
  if (std::strcmp(interface, zxdg_exporter_v2_interface.name) == 0 && connection->exporterV2 == nullptr) {
    connection->exporterV2 =
        static_cast<zxdg_exporter_v2*>(wl_registry_bind(registry, name, &zxdg_exporter_v2_interface, 1));
  } else if (std::strcmp(interface, zxdg_exporter_v1_interface.name) == 0 && connection->exporterV1 == nullptr) {
    connection->exporterV1 =
        static_cast<zxdg_exporter_v1*>(wl_registry_bind(registry, name, &zxdg_exporter_v1_interface, 1));
  }
}
void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemoved};

// The text is copied into a QString because libwayland's argument is valid only during the
// callback.
void onHandleV2(void* data, zxdg_exported_v2*, const char* handle) {
  static_cast<Connection*>(data)->handle = QString::fromUtf8(handle);
}
const zxdg_exported_v2_listener kExportedV2Listener{onHandleV2};
void onHandleV1(void* data, zxdg_exported_v1*, const char* handle) {
  static_cast<Connection*>(data)->handle = QString::fromUtf8(handle);
}
const zxdg_exported_v1_listener kExportedV1Listener{onHandleV1};

}  // namespace

WaylandToplevelExport::WaylandToplevelExport(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

WaylandToplevelExport::~WaylandToplevelExport() = default;

const QString& WaylandToplevelExport::handle() const { return connection_->handle; }

std::unique_ptr<WaylandToplevelExport> WaylandToplevelExport::exportSurface(wl_display* display, wl_surface* surface,
                                                                            std::chrono::milliseconds wait) {
  if (display == nullptr || surface == nullptr) return nullptr;
  // One deadline covers both waits: with a `wait` of 500 ms, if the globals take 200 ms, about 300
  // ms remain for the handle.
  const Clock::time_point deadline = Clock::now() + wait;
  auto connection = std::make_unique<Connection>();
  connection->display = display;
  connection->queue = wl_display_create_queue(display);
  if (connection->queue == nullptr) return nullptr;

  // The globals, on our queue.
  Connection& c = *connection;
  // On failure the local `connection` goes out of scope and destroys whatever was made so far, the
  // registry included.
  if (!announceGlobals(c.display, c.queue, kRegistryListener, &c, deadline, c.registry)) return nullptr;

  // The export: its handle event follows the request.
  if (c.exporterV2 != nullptr) {
    // Version 2 wins where both exist, so only one exported object is made and only one listener
    // writes `handle`.
    c.exportedV2 = zxdg_exporter_v2_export_toplevel(c.exporterV2, surface);
    if (c.exportedV2 == nullptr) return nullptr;
    zxdg_exported_v2_add_listener(c.exportedV2, &kExportedV2Listener, &c);
  } else if (c.exporterV1 != nullptr) {
    c.exportedV1 = zxdg_exporter_v1_export(c.exporterV1, surface);
    if (c.exportedV1 == nullptr) return nullptr;
    zxdg_exported_v1_add_listener(c.exportedV1, &kExportedV1Listener, &c);
  } else {
    // The compositor announced neither version, so there is no handle to wait for.
    return nullptr;
  }
  // The export request needs no flush of its own: the loop flushes before it polls. Its time limit
  // also ends the wait if no handle comes.
  if (!dispatchQueueUntil(c.display, c.queue, deadline, [&c] { return !c.handle.isEmpty(); })) return nullptr;
  // Moving the pointer leaves the `Connection` where it is, so the data pointer given to the
  // listeners stays valid.
  return std::unique_ptr<WaylandToplevelExport>(new WaylandToplevelExport(std::move(connection)));
}

}  // namespace vorna::portal
