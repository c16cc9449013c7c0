#pragma once

// The bench of the sources, live direction and window staging tests: painted test windows on
// the X server of the test run (tagged with a process id no real process has), a task run to
// its end on the event loop, and capture services whose permission answers and window system
// a test scripts.

#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "WorkspaceTestSupport.hpp"
#include "capture/EventLoopWait.hpp"
#include "capture/ScriptedWindowing.hpp"
#include "capture/XTestWindows.hpp"

namespace vorna::test {

constexpr QRgb kWindowRed = 0xffd02010;
constexpr QRgb kSquareGreen = 0xff10c040;

// No real process has this id (pids stay below 2^22), and no other test process uses it.
inline std::int32_t testWindowProcessID() { return 0x40000000 + static_cast<std::int32_t>(::getpid()); }

namespace detail {
template <class T>
QCoro::Task<void> markDone(QCoro::Task<T> task, std::shared_ptr<bool> done) {
  co_await std::move(task);
  *done = true;
}
// For a test that waits for `done` itself: the flag must outlive the task.
template <class T>
QCoro::Task<void> markDone(QCoro::Task<T> task, bool& done) {
  co_await std::move(task);
  done = true;
}
}  // namespace detail

// Runs `task` on the event loop until it has ended; false when it did not within the wait. A
// task that ends after the wait marks a flag that it shares, never the caller's finished frame.
template <class T>
bool runToEnd(QCoro::Task<T> task) {
  const auto done = std::make_shared<bool>(false);
  detail::markDone(std::move(task), done);
  return runEventsUntil([&] { return *done; });
}

// Permission answers set by the test. The microphone is asked on the permission checks'
// thread: its answer may be held back there until the test lets it go, and an ask made on the
// main thread is counted (the main thread never waits for the sound server).
struct ScriptedPermissionService final : CapturePermissionService {
  bool screenGranted = true;
  bool screenGrantedOnRequest = false;
  CaptureAuthorization camera = CaptureAuthorization::granted;
  std::atomic<CaptureAuthorization> microphone = CaptureAuthorization::granted;
  std::atomic<bool> holdsMicrophoneAnswer = false;
  std::atomic<int> microphoneAsks = 0;
  std::atomic<int> microphoneAsksOnMainThread = 0;
  int screenRequests = 0;

  ScriptedPermissionService() = default;
  // Puts every answer and count back to `other`'s (a test's fresh start between cases).
  ScriptedPermissionService& operator=(const ScriptedPermissionService& other) {
    screenGranted = other.screenGranted;
    screenGrantedOnRequest = other.screenGrantedOnRequest;
    camera = other.camera;
    microphone = other.microphone.load();
    holdsMicrophoneAnswer = other.holdsMicrophoneAnswer.load();
    microphoneAsks = other.microphoneAsks.load();
    microphoneAsksOnMainThread = other.microphoneAsksOnMainThread.load();
    screenRequests = other.screenRequests;
    return *this;
  }

  CaptureAuthorization cameraAuthorization() override { return camera; }
  CaptureAuthorization microphoneAuthorization() override {
    ++microphoneAsks;
    if (QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread())
      ++microphoneAsksOnMainThread;
    while (holdsMicrophoneAnswer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return microphone;
  }
  bool screenCaptureAccessGranted() override { return screenGranted; }
  bool requestScreenCaptureAccess() override {
    ++screenRequests;
    if (screenGrantedOnRequest) screenGranted = true;
    return screenGranted;
  }
};

// The test capture services with scripted permissions, windows and screens; the pointers
// stay with the services, which own the pieces.
struct ScriptedCapture {
  std::unique_ptr<CaptureServices> services;
  ScriptedPermissionService* permissions = nullptr;
  ScriptedWindows* windows = nullptr;
  ScriptedScreens* screens = nullptr;
};

// No settings program of the desktop is started unless the test hands in `panes` that start
// one.
inline ScriptedCapture makeScriptedCaptureServices(PrivacySettingsPanes panes = {}) {
  CaptureServices::Platform platform = CaptureServices::linuxPlatform();
  ScriptedCapture made;
  auto permissions = std::make_unique<ScriptedPermissionService>();
  auto windows = std::make_unique<ScriptedWindows>();
  auto screens = std::make_unique<ScriptedScreens>();
  made.permissions = permissions.get();
  made.windows = windows.get();
  made.screens = screens.get();
  platform.permissions = std::move(permissions);
  platform.windows = std::move(windows);
  platform.screens = std::move(screens);
  platform.cameraDevices =
      std::make_unique<FixedCameraDevices>(std::vector<CameraDevice>{{kTestCameraID, kTestCameraName}});
  auto cameras = std::make_unique<LavfiCameraBackend>();
  cameras->add(kTestCameraID, testPattern());
  platform.cameras = std::move(cameras);
  platform.panes = std::move(panes);
  made.services = std::make_unique<CaptureServices>(std::move(platform));
  return made;
}

// Windows of "another application" on the test X server: red, with a green 50 x 40 square at
// (20, 30), titled and tagged with testWindowProcessID.
class PaintedWindows {
 public:
  bool connected() const { return x.connected(); }

  xcb_window_t create(const std::string& title, std::int16_t left, std::int16_t top, std::uint16_t width,
                      std::uint16_t height) {
    TestWindowSpec spec;
    spec.x = left;
    spec.y = top;
    spec.width = width;
    spec.height = height;
    spec.netWmName = title;
    spec.pid = static_cast<std::uint32_t>(testWindowProcessID());
    spec.backgroundPixel = kWindowRed & 0xffffff;
    const xcb_window_t window = x.create(spec);
    TestWindowSpec square;
    square.x = 20;
    square.y = 30;
    square.width = 50;
    square.height = 40;
    square.backgroundPixel = kSquareGreen & 0xffffff;
    x.create(square, window);
    x.sync();
    return window;
  }

  XTestWindows x;
};

// A title no other test process uses.
inline std::string uniqueTitle(const std::string& stem) { return stem + " " + std::to_string(::getpid()); }

// The option of `options` that is the window `window`, if listed.
inline std::optional<CaptureSourceOption> optionForWindow(const CaptureSourceOptions& options, xcb_window_t window) {
  const auto it = std::find_if(options.begin(), options.end(), [&](const CaptureSourceOption& option) {
    return option.kind == SourceKind::windowCapture && option.windowID == window;
  });
  return it == options.end() ? std::nullopt : std::optional<CaptureSourceOption>(*it);
}

inline std::optional<CaptureSourceOption> firstOfKind(const CaptureSourceOptions& options, SourceKind kind) {
  const auto it = std::find_if(options.begin(), options.end(),
                               [&](const CaptureSourceOption& option) { return option.kind == kind; });
  return it == options.end() ? std::nullopt : std::optional<CaptureSourceOption>(*it);
}

}  // namespace vorna::test
