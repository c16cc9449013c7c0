/*
 * Plays a window manager for tests on an X connection of its own. The constructor claims the
 * redirect of the desktop window and, if that succeeds, starts a thread that reads events, counts
 * the requests among them and carries out the geometry they ask for. The counters and the ignore
 * flag are shared with the tests' thread under one mutex. The destructor wakes the loop with a
 * private message, joins it and only then closes the connection, which the thread uses to the end.
 */
#include "FakeWindowManager.hpp"

#include <cstdlib>
#include <cstring>

namespace vorna::test {

FakeWindowManager::FakeWindowManager(xcb_window_t desktop) : desktop_(desktop) {
  connection_ = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection_) != 0) return;
  moveResize_ = intern("_NET_MOVERESIZE_WINDOW");
  stop_ = intern("VORNA_TEST_STOP_WINDOW_MANAGER");
  // The server lets one client at a time hold the redirect on a window, so the claim fails where a
  // window manager already runs, and then no thread is started.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_generic_error_t* error = xcb_request_check(
      connection_, xcb_change_window_attributes_checked(connection_, desktop_, XCB_CW_EVENT_MASK, &mask));
  running_ = error == nullptr;
  std::free(error);
  // Started last, because run() reads the atoms without the lock.
  if (running_) thread_ = std::jthread([this] { run(); });
}

FakeWindowManager::~FakeWindowManager() {
  if (running_) {
    // The loop blocks in xcb_wait_for_event: wake it with a message of its own.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = desktop_;
    message.type = stop_;
    xcb_send_event(connection_, 0, desktop_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    thread_.join();
  }
  xcb_disconnect(connection_);
}

xcb_atom_t FakeWindowManager::intern(const char* name) {
  auto* reply = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

void FakeWindowManager::setIgnoresRequests(bool ignores) {
  std::lock_guard lock(mutex_);
  ignores_ = ignores;
}

int FakeWindowManager::moveResizeMessages() const {
  std::lock_guard lock(mutex_);
  return moveResizeMessages_;
}

int FakeWindowManager::configureRequests() const {
  std::lock_guard lock(mutex_);
  return configureRequests_;
}

std::optional<std::array<std::int32_t, 4>> FakeWindowManager::lastMoveResize() const {
  std::lock_guard lock(mutex_);
  return lastMoveResize_;
}

void FakeWindowManager::run() {
  // A broken connection gives null, which also ends the loop.
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
    // The top bit marks an event made by xcb_send_event, as the stop message is, and must go
    // before the type is compared.
    const std::uint8_t type = event->response_type & 0x7f;
    std::optional<xcb_window_t> window;
    std::uint16_t mask = 0;
    std::uint32_t values[4] = {};
    bool stop = false;
    bool ignores = false;
    {
      std::lock_guard lock(mutex_);
      ignores = ignores_;
      if (type == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->type == stop_) {
          stop = true;
        } else if (message->type == moveResize_) {
          ++moveResizeMessages_;
          const std::uint32_t* d = message->data.data32;
          lastMoveResize_ =
              std::array<std::int32_t, 4>{static_cast<std::int32_t>(d[1]), static_cast<std::int32_t>(d[2]),
                                          static_cast<std::int32_t>(d[3]), static_cast<std::int32_t>(d[4])};
          window = message->window;
          mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
          for (int i = 0; i < 4; ++i) values[i] = d[i + 1];
        }
      } else if (type == XCB_CONFIGURE_REQUEST) {
        const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(event);
        ++configureRequests_;
        window = request->window;
        // Stacking and border width are masked out, as no values are stored for them.
        const std::uint16_t geometry =
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        mask = request->value_mask & geometry;
        // The server expects the values packed in the order of the mask bits: a request for width
        // and height alone fills values[0] and values[1].
        int n = 0;
        if (mask & XCB_CONFIG_WINDOW_X) values[n++] = static_cast<std::uint32_t>(request->x);
        if (mask & XCB_CONFIG_WINDOW_Y) values[n++] = static_cast<std::uint32_t>(request->y);
        if (mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = request->width;
        if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = request->height;
      }
    }
    std::free(event);
    if (stop) return;
    if (window && !ignores) {
      // The holder of the redirect is not itself redirected, so this call takes effect and does
      // not come back as a request.
      xcb_configure_window(connection_, *window, mask, values);
      xcb_flush(connection_);
    }
  }
}

}  // namespace vorna::test
