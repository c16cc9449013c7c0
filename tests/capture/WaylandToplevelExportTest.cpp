// A window is exported to the desktop portal only where the compositor offers xdg-foreign, and
// asking never hangs the application: a compositor without the protocol gives no handle as soon
// as it has listed its globals, and one that does not answer gives none when the wait is over.
// The compositors here are libwayland's own server in this process, offering the core
// compositor global alone, and a socket nobody reads.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-server.h>

#include <QElapsedTimer>
#include <cstring>
#include <thread>

#include "capture/portal/WaylandToplevelExport.hpp"

namespace vorna {
namespace {

using portal::WaylandToplevelExport;
using namespace std::chrono_literals;

void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
const struct wl_surface_interface kSurface = {destroyResource, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr,         nullptr, nullptr, nullptr, nullptr};
void createSurface(wl_client* client, wl_resource* compositor, std::uint32_t id) {
  wl_resource* surface = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
  wl_resource_set_implementation(surface, &kSurface, nullptr, nullptr);
}
const struct wl_compositor_interface kCompositor = {createSurface, nullptr};
void bindCompositor(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* compositor = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(compositor, &kCompositor, nullptr, nullptr);
}

// A client connection to a compositor with the core compositor global only, served on a thread
// of its own, or (`answers` false) to a socket that is never read; and a surface of the client.
class BareCompositor {
 public:
  explicit BareCompositor(bool answers) {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    serverEnd_ = ends[0];
    client_ = wl_display_connect_to_fd(ends[1]);
    if (answers) {
      server_ = wl_display_create();
      wl_global_create(server_, &wl_compositor_interface, 4, nullptr, bindCompositor);
      wl_client_create(server_, serverEnd_);
      serverEnd_ = -1;  // the client owns it
      thread_ = std::jthread([this](const std::stop_token& stop) {
        wl_event_loop* loop = wl_display_get_event_loop(server_);
        while (!stop.stop_requested()) {
          wl_event_loop_dispatch(loop, 20);
          wl_display_flush_clients(server_);
        }
      });
    }
    // The compositor global is the server's first (name 1); the proxies are made on the client
    // side alone, whether anyone answers or not.
    registry_ = wl_display_get_registry(client_);
    compositor_ = static_cast<wl_compositor*>(wl_registry_bind(registry_, 1, &wl_compositor_interface, 4));
    surface_ = wl_compositor_create_surface(compositor_);
  }
  ~BareCompositor() {
    wl_surface_destroy(surface_);
    wl_compositor_destroy(compositor_);
    wl_registry_destroy(registry_);
    if (thread_.joinable()) wl_display_roundtrip(client_);
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
    wl_display_disconnect(client_);
    if (server_ != nullptr) wl_display_destroy(server_);
    if (serverEnd_ >= 0) ::close(serverEnd_);
  }

  wl_display* display() const { return client_; }
  wl_surface* surface() const { return surface_; }

 private:
  wl_display* server_ = nullptr;
  int serverEnd_ = -1;
  wl_display* client_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_surface* surface_ = nullptr;
  std::jthread thread_;
};

TEST(WaylandToplevelExportTest, NoHandleWithoutTheProtocolOrAnAnswerAndNoHang) {
  struct Case {
    const char* what;
    bool answers;
    std::chrono::milliseconds wait;
  };
  // Either way the wait ends: at once where the compositor answered without the protocol,
  // at the wait's end where it said nothing. The bound only shows that nothing hangs.
  const Case cases[] = {{"a compositor without xdg-foreign", true, 30s},
                        {"a compositor that never answers", false, 200ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BareCompositor compositor(c.answers);
    ASSERT_NE(compositor.display(), nullptr);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(WaylandToplevelExport::exportSurface(compositor.display(), compositor.surface(), c.wait), nullptr);
    if (c.answers) {
      EXPECT_EQ(wl_display_get_error(compositor.display()), 0) << "the connection itself failed";
      EXPECT_LT(clock.elapsed(), 10000) << "waited for a handle the compositor cannot give";
    } else {
      EXPECT_GE(clock.elapsed(), 200);
      EXPECT_LT(clock.elapsed(), 10000);
    }
  }
}

}  // namespace
}  // namespace vorna
