// The reserve of screen grabbers, with real grabbers on the X server of the test run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/randr.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "XTestWindows.hpp"
#include "capture/FrameBufferPool.hpp"
#include "capture/x11/ScreenGrabber.hpp"
#include "capture/x11/ScreenGrabberReserve.hpp"

extern char** environ;

namespace vorna {
namespace {

using x11::ScreenGrabber;
using x11::ScreenGrabberReserve;

ScreenContentFilter displayOf(double width) { return ScreenContentFilter::display(1, Rect(0, 0, width, 100)); }

// Which grabber a start gets: the one that read the same content, else the one kept last; and
// the oldest is put out beyond the capacity.
TEST(ScreenGrabberReserveTest, TakesTheGrabberOfTheSameContentElseTheLastKept) {
  ScreenGrabberReserve reserve(std::chrono::seconds(30));
  EXPECT_EQ(reserve.take(displayOf(100)), nullptr);

  auto a = std::make_unique<ScreenGrabber>(std::nullopt);
  auto b = std::make_unique<ScreenGrabber>(std::nullopt);
  auto c = std::make_unique<ScreenGrabber>(std::nullopt);
  const ScreenGrabber* second = b.get();
  const ScreenGrabber* third = c.get();
  reserve.keep(std::move(a), displayOf(100));
  reserve.keep(std::move(b), displayOf(200));
  reserve.keep(std::move(c), displayOf(300));
  ASSERT_EQ(reserve.size(), ScreenGrabberReserve::kCapacity) << "the oldest is put out";

  EXPECT_EQ(reserve.take(displayOf(200)).get(), second) << "the same content, though not kept last";
  reserve.keep(std::make_unique<ScreenGrabber>(std::nullopt), displayOf(400));
  const auto other = reserve.take(displayOf(100));
  EXPECT_NE(other, nullptr) << "no grabber read it any more: the one kept last";
  EXPECT_NE(other.get(), third);
  EXPECT_EQ(reserve.take(displayOf(100)).get(), third);
  EXPECT_EQ(reserve.size(), 0U);
}

// A picture that a grabber reads, or why it read none.
std::variant<ScreenFrame, std::string> grabOnce(ScreenGrabber& grabber, int width, int height) {
  FrameBufferPool pool(2);
  ScreenStreamConfiguration configuration;
  configuration.width = width;
  configuration.height = height;
  configuration.showsCursor = false;
  ScreenGrabber::Result result = grabber.grab(pool, configuration);
  if (auto* frame = std::get_if<ScreenFrame>(&result)) return std::move(*frame);
  if (auto* stopped = std::get_if<ScreenGrabber::Stopped>(&result)) return stopped->message;
  return std::string("skipped");
}

// A kept grabber handed to a new start reads nothing of what its connection heard before its
// stop: a window that was hidden and shown again meanwhile is captured, not said to be hidden.
TEST(ScreenGrabberReserveTest, AKeptGrabberIgnoresWindowEventsQueuedBeforeItWasKept) {
  test::XTestWindows windows;
  ASSERT_TRUE(windows.connected());
  test::TestWindowSpec spec;
  spec.x = 10;
  spec.y = 10;
  spec.width = 64;
  spec.height = 48;
  spec.backgroundPixel = 0x3050a0;
  const xcb_window_t window = windows.create(spec);
  windows.sync();
  ScreenGrabberReserve reserve(std::chrono::seconds(30));
  const ScreenContentFilter target = ScreenContentFilter::window(window);
  auto grabber = std::make_unique<ScreenGrabber>(std::nullopt);
  grabber->setTarget(target);
  ASSERT_TRUE(std::holds_alternative<ScreenFrame>(grabOnce(*grabber, 64, 48)));

  // Heard by the grabber's connection while it still listens, and not read before its stop.
  windows.unmap(window);
  windows.map(window);
  windows.sync();
  grabber->releaseTarget();
  reserve.keep(std::move(grabber), target);

  auto kept = reserve.take(target);
  ASSERT_NE(kept, nullptr);
  kept->setTarget(target);
  const auto read = grabOnce(*kept, 64, 48);
  ASSERT_TRUE(std::holds_alternative<ScreenFrame>(read)) << std::get<std::string>(read);
  EXPECT_EQ(std::get<ScreenFrame>(read).info.contentRect, Rect(0, 0, 64, 48));
}

// An X server of the test's own, so that its screen may be resized without disturbing the
// tests running beside this one. Stopped when the handle goes.
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string descriptor = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",       "-displayfd", descriptor.c_str(), "-screen", "0",        "1280x720x24",
                          "+extension", "RANDR",      "-nolisten",        "tcp",     "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      pid_ = 0;
      ::close(fds[0]);
      return;
    }
    char number[32] = {};
    std::size_t length = 0;
    while (length + 1 < sizeof number) {
      const ssize_t read = ::read(fds[0], number + length, 1);
      if (read <= 0 || number[length] == '\n') break;
      ++length;
    }
    ::close(fds[0]);
    if (length > 0) {
      display_.assign(1, ':');
      display_.append(number, length);
    }
  }
  ~PrivateXServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

// Resizes the screen as a display settings tool does through RANDR (the monitors off first: a
// screen smaller than a monitor's mode is refused), and says the size the server then has.
std::pair<int, int> resizeScreen(const std::string& display, std::uint16_t width, std::uint16_t height) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_randr_get_screen_resources_current_reply_t* resources =
      xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr);
  if (resources != nullptr) {
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources);
    for (int i = 0; i < xcb_randr_get_screen_resources_current_crtcs_length(resources); ++i) {
      std::free(xcb_randr_set_crtc_config_reply(
          c,
          xcb_randr_set_crtc_config(c, crtcs[i], XCB_CURRENT_TIME, resources->config_timestamp, 0, 0, XCB_NONE,
                                    XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
          nullptr));
    }
    std::free(resources);
  }
  std::free(xcb_request_check(c, xcb_randr_set_screen_size_checked(c, root, width, height, width / 4, height / 4)));
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr);
  const std::pair<int, int> size =
      geometry != nullptr ? std::pair<int, int>(geometry->width, geometry->height) : std::pair<int, int>(0, 0);
  std::free(geometry);
  xcb_disconnect(c);
  return size;
}

// A kept grabber reads the display at the size it has now: a take started on it after the
// display grew records the whole display, not the area the grabber's connection first saw.
TEST(ScreenGrabberReserveTest, AKeptGrabberReadsTheDisplayAtItsSizeNow) {
  const PrivateXServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ASSERT_EQ(resizeScreen(server.display(), 640, 480), std::make_pair(640, 480));
  ScreenGrabberReserve reserve(std::chrono::seconds(30));
  const ScreenContentFilter small = ScreenContentFilter::display(1, Rect(0, 0, 640, 480));
  auto grabber = std::make_unique<ScreenGrabber>(server.display());
  grabber->setTarget(small);
  const auto before = grabOnce(*grabber, 1280, 720);
  ASSERT_TRUE(std::holds_alternative<ScreenFrame>(before)) << std::get<std::string>(before);
  EXPECT_EQ(std::get<ScreenFrame>(before).info.contentRect, Rect(0, 0, 640, 480));
  grabber->releaseTarget();
  reserve.keep(std::move(grabber), small);

  ASSERT_EQ(resizeScreen(server.display(), 1280, 720), std::make_pair(1280, 720));
  const ScreenContentFilter grown = ScreenContentFilter::display(1, Rect(0, 0, 1280, 720));
  auto kept = reserve.take(grown);
  ASSERT_NE(kept, nullptr);
  kept->setTarget(grown);
  const auto after = grabOnce(*kept, 1280, 720);
  ASSERT_TRUE(std::holds_alternative<ScreenFrame>(after)) << std::get<std::string>(after);
  EXPECT_EQ(std::get<ScreenFrame>(after).info.contentRect, Rect(0, 0, 1280, 720)) << "the area it first saw";
}

}  // namespace
}  // namespace vorna
