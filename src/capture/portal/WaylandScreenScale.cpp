#include "capture/portal/WaylandScreenScale.hpp"

#include <wayland-client.h>

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "capture/portal/WaylandQueueDispatch.hpp"

namespace vorna::portal {

namespace {

using Clock = std::chrono::steady_clock;

// One output as the compositor describes it: its place in the compositor's layout, the size of
// its current mode in pixels (turned as the output is) and its scale.
struct Output {
  wl_output* proxy = nullptr;
  QPoint position;
  QSize mode;
  std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
  std::int32_t scale = 1;
};

// A connection of its own to the compositor: an output bound on the toolkit's connection would
// take part in the toolkit's surface events (an output entered), which name outputs by object.
// Every proxy made here lives on `queue`; they are destroyed before it, and it before the
// connection ends.
struct Connection {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_callback* sync = nullptr;
  bool synced = false;
  std::vector<std::unique_ptr<Output>> outputs;

  ~Connection() {
    for (const auto& output : outputs) wl_output_destroy(output->proxy);
    if (sync != nullptr) wl_callback_destroy(sync);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (queue != nullptr) {
      wl_display_flush(display);
      wl_event_queue_destroy(queue);
    }
    if (display != nullptr) wl_display_disconnect(display);
  }
};

void onGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                const char*, const char*, std::int32_t transform) {
  auto* output = static_cast<Output*>(data);
  output->position = QPoint(x, y);
  output->transform = transform;
}
void onMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) static_cast<Output*>(data)->mode = QSize(width, height);
}
void onDone(void*, wl_output*) {}
void onScale(void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->scale = factor; }
// Bound at version 2: the name and description (version 4) never come.
const wl_output_listener kOutputListener{onGeometry, onMode, onDone, onScale, nullptr, nullptr};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  if (std::strcmp(interface, wl_output_interface.name) != 0 || version < 2) return;
  auto* connection = static_cast<Connection*>(data);
  auto output = std::make_unique<Output>();
  output->proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
  if (output->proxy == nullptr) return;
  wl_output_add_listener(output->proxy, &kOutputListener, output.get());
  connection->outputs.push_back(std::move(output));
}
void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemoved};

void onSynced(void* data, wl_callback*, std::uint32_t) { static_cast<Connection*>(data)->synced = true; }
const wl_callback_listener kSyncListener{onSynced};

// Sends a sync on the connection's queue and waits for its answer, which comes after the
// answers to everything asked before it.
bool roundTrip(Connection& connection, Clock::time_point deadline) {
  if (connection.sync != nullptr) wl_callback_destroy(connection.sync);
  connection.synced = false;
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(connection.display));
  if (wrapped == nullptr) return false;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), connection.queue);
  connection.sync = wl_display_sync(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  if (connection.sync == nullptr) return false;
  wl_callback_add_listener(connection.sync, &kSyncListener, &connection);
  return dispatchQueueUntil(connection.display, connection.queue, deadline,
                            [&connection] { return connection.synced; });
}

// The outputs of the compositor of the toolkit's connection (`WAYLAND_DISPLAY`); none where
// it does not answer by `deadline`.
std::vector<Output> readOutputs(Clock::time_point deadline) {
  Connection connection;
  connection.display = wl_display_connect(nullptr);
  if (connection.display == nullptr) return {};
  wl_display* display = connection.display;
  connection.queue = wl_display_create_queue(display);
  if (connection.queue == nullptr) return {};
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (wrapped == nullptr) return {};
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), connection.queue);
  connection.registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  if (connection.registry == nullptr) return {};
  wl_registry_add_listener(connection.registry, &kRegistryListener, &connection);
  // The first answer follows the globals (and binds the outputs), the second the outputs' own
  // descriptions.
  if (!roundTrip(connection, deadline) || !roundTrip(connection, deadline)) return {};
  std::vector<Output> outputs;
  for (const auto& output : connection.outputs) {
    Output described = *output;
    described.proxy = nullptr;
    const bool turned = (described.transform & WL_OUTPUT_TRANSFORM_90) != 0;
    if (turned) described.mode.transpose();
    outputs.push_back(described);
  }
  return outputs;
}

int askUnitsPerWindowUnit(const QScreen& screen, std::chrono::milliseconds wait) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || screen.devicePixelRatio() <= 1.0)
    return 1;
  const QRect geometry = screen.geometry();
  for (const Output& output : readOutputs(Clock::now() + wait)) {
    if (output.position == geometry.topLeft() && output.mode == geometry.size() && output.scale > 1)
      return output.scale;
  }
  return 1;
}

}  // namespace

int screenUnitsPerWindowUnit(const QScreen& screen, std::chrono::milliseconds wait) {
  struct Known {
    QString name;
    QRect geometry;
    qreal ratio = 1.0;
    int units = 1;
  };
  static std::vector<Known> known;
  const auto same = [&screen](const Known& k) {
    return k.name == screen.name() && k.geometry == screen.geometry() && k.ratio == screen.devicePixelRatio();
  };
  if (const auto found = std::find_if(known.begin(), known.end(), same); found != known.end()) return found->units;
  const int units = askUnitsPerWindowUnit(screen, wait);
  known.push_back({screen.name(), screen.geometry(), screen.devicePixelRatio(), units});
  return units;
}

QSize screenSizeInWindowUnits(const QScreen& screen) { return screen.size() / screenUnitsPerWindowUnit(screen); }

}  // namespace vorna::portal
