#pragma once

// Reading one event queue of a Wayland connection, with a deadline: for the short exchanges
// that the capture code has with the compositor on a queue of its own.

#include <chrono>
#include <functional>

struct wl_display;
struct wl_event_queue;

namespace vorna::portal {

// Dispatches `queue` of `display` until `done` or `deadline`; false at the deadline or on a
// broken connection. Reads the socket as one of possibly several readers (the toolkit's own
// thread may read it too): events for other queues are left there. Any thread; `done` is called
// on the calling thread.
bool dispatchQueueUntil(wl_display* display, wl_event_queue* queue, std::chrono::steady_clock::time_point deadline,
                        const std::function<bool()>& done);

}  // namespace vorna::portal
