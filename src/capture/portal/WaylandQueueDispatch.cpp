#include "capture/portal/WaylandQueueDispatch.hpp"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>

namespace vorna::portal {

bool dispatchQueueUntil(wl_display* display, wl_event_queue* queue, std::chrono::steady_clock::time_point deadline,
                        const std::function<bool()>& done) {
  while (!done()) {
    if (wl_display_prepare_read_queue(display, queue) != 0) {
      if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
      continue;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      wl_display_cancel_read(display);
      return false;
    }
    pollfd socket{wl_display_get_fd(display), POLLIN, 0};
    const int ready = ::poll(&socket, 1, static_cast<int>(left.count()));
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

}  // namespace vorna::portal
