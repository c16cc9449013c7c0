/*
 * Runs a private Wayland event queue against a deadline. `dispatchQueueUntil` is the loop that
 * flushes, polls, reads and dispatches until its condition holds; `announceGlobals` uses it to
 * wait for a sync sent after the registry request.
 */
#include "capture/portal/WaylandQueueDispatch.hpp"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>

namespace vorna::portal {

bool dispatchQueueUntil(wl_display* display, wl_event_queue* queue, std::chrono::steady_clock::time_point deadline,
                        const std::function<bool()>& done) {
  while (!done()) {
    // Non-zero means events are already queued: they are dispatched and `done` is asked again
    // before any wait. Zero makes this thread a reader, which must then read or cancel on every
    // path, or other reading threads would stay blocked.
    if (wl_display_prepare_read_queue(display, queue) != 0) {
      if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
      continue;
    }
    // EAGAIN only means the socket's buffer is full; the unsent requests stay buffered for a later
    // flush.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    // Rounded up, so 0.4 ms left polls for 1 ms instead of counting as the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      wl_display_cancel_read(display);
      return false;
    }
    pollfd socket{wl_display_get_fd(display), POLLIN, 0};
    const int ready = ::poll(&socket, 1, static_cast<int>(left.count()));
    // A timeout or a signal goes round again, where the time left is worked out afresh.
    if (ready <= 0) {
      wl_display_cancel_read(display);
      if (ready < 0 && errno != EINTR) return false;
      continue;
    }
    if (wl_display_read_events(display) < 0) return false;
    if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
  }
  return true;
}

namespace {
void onSynced(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kSyncListener{onSynced};
}  // namespace

bool announceGlobals(wl_display* display, wl_event_queue* queue, const wl_registry_listener& listener, void* data,
                     std::chrono::steady_clock::time_point deadline, wl_registry*& registry) {
  // A wrapper of the display carries the queue to the registry and the sync.
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (wrapped == nullptr) return false;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  registry = wl_display_get_registry(wrapped);
  wl_callback* sync = wl_display_sync(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  if (registry == nullptr || sync == nullptr) {
    if (sync != nullptr) wl_callback_destroy(sync);
    return false;
  }
  bool synced = false;
  wl_registry_add_listener(registry, &listener, data);
  wl_callback_add_listener(sync, &kSyncListener, &synced);
  const bool announced = dispatchQueueUntil(display, queue, deadline, [&synced] { return synced; });
  // Destroyed on success and failure alike, as its listener points at the local `synced`.
  wl_callback_destroy(sync);
  return announced;
}

}  // namespace vorna::portal
