#pragma once

// Reading one event queue of a Wayland connection, with a deadline: for the short exchanges
// that the capture code has with the compositor on a queue of its own.

#include <chrono>
#include <functional>

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_registry_listener;

namespace vorna::portal {

// Dispatches `queue` of `display` until `done` or `deadline`; false at the deadline or on a
// broken connection. Reads the socket as one of possibly several readers (the toolkit's own
// thread may read it too): events for other queues are left there. Any thread; `done` is called
// on the calling thread.
bool dispatchQueueUntil(wl_display* display, wl_event_queue* queue, std::chrono::steady_clock::time_point deadline,
                        const std::function<bool()>& done);

// Makes a registry of `display` on `queue`, with `listener` and `data`, and dispatches `queue`
// until every global was announced to it (a sync's answer comes after them) or `deadline`. The
// registry, null where it could not be made, is the caller's to destroy before the queue; false
// at the deadline or on a broken connection.
bool announceGlobals(wl_display* display, wl_event_queue* queue, const wl_registry_listener& listener, void* data,
                     std::chrono::steady_clock::time_point deadline, wl_registry*& registry);

}  // namespace vorna::portal
