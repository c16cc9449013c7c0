#pragma once

// Cameras for the shared camera session tests: libavdevice's lavfi test source opened through
// the real camera stream, a stream whose faults the test raises itself, and waiting for the
// main thread's event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QImage>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/CameraCaptureBackend.hpp"
#include "capture/v4l2/LibavCameraStream.hpp"
#include "document/SourceDefinition.hpp"

namespace vorna::test {

// Generous: sanitized builds decode and encode slowly.
constexpr int kWaitMs = 30'000;

// Runs the main thread's event loop until `done` holds; false when it did not within `ms`.
inline bool waitUntil(const std::function<bool()>& done, int ms = kWaitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// Waits for the future on the event loop, then rethrows its failure.
inline void await(QFuture<void> future) {
  if (!waitUntil([&] { return future.isFinished(); })) throw std::runtime_error("the operation did not finish");
  future.waitForFinished();
}

inline bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

inline SourceDefinition cameraSource(SourceID slot, std::string deviceID, std::string name = "Test Camera") {
  SourceDefinition source = SourceDefinition::placeholder(slot);
  source.kind = SourceKind::cameraCapture;
  source.displayName = std::move(name);
  source.deviceID = std::move(deviceID);
  return source;
}

// A real-time lavfi graph of the test picture, delivered as YUYV like a webcam.
inline std::string testPattern(int width = 320, int height = 180) {
  return "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=30,format=yuyv422,realtime";
}

// Cameras named by the test, each a lavfi graph read through the real libavdevice stream.
class LavfiCameraBackend final : public CameraCaptureBackend {
 public:
  void add(const std::string& deviceID, const std::string& graph) { graphs_[deviceID] = graph; }
  int streamsMade() const { return streamsMade_; }

  std::unique_ptr<CameraStream> makeStream(const std::string& deviceID) override {
    const auto it = graphs_.find(deviceID);
    if (it == graphs_.end()) return nullptr;
    ++streamsMade_;
    return std::make_unique<v4l2::LibavCameraStream>(
        LiveVideoInputSettings{.format = "lavfi", .url = it->second, .options = {}});
  }

 private:
  std::map<std::string, std::string> graphs_;
  int streamsMade_ = 0;
};

// A stream whose stop the test raises from a thread of its own, as a device would.
class ManualCameraStream final : public CameraStream {
 public:
  void start(CameraStreamHandlers handlers) override {
    std::lock_guard guard(lock_);
    handlers_ = std::move(handlers);
  }
  void stop() override {
    std::lock_guard guard(lock_);
    handlers_ = {};
  }
  // Calls onStopped from another thread and waits for that thread.
  void failFromDeviceThread(std::optional<std::string> errorText) {
    std::thread([&] {
      std::lock_guard guard(lock_);
      if (handlers_.onStopped) handlers_.onStopped(errorText);
    }).join();
  }

 private:
  std::mutex lock_;
  CameraStreamHandlers handlers_;
};

class ManualCameraBackend final : public CameraCaptureBackend {
 public:
  std::unique_ptr<CameraStream> makeStream(const std::string& deviceID) override {
    auto stream = std::make_unique<ManualCameraStream>();
    streams[deviceID] = stream.get();
    return stream;
  }
  std::map<std::string, ManualCameraStream*> streams;
};

// Frames a preview callback received, per slot.
struct FrameLog {
  std::map<SourceID, int> counts;
  std::map<SourceID, QImage> last;
  bool allOnMainThread = true;
  auto callback() {
    return [this](SourceID slot, const QImage& image) {
      ++counts[slot];
      last[slot] = image;
      allOnMainThread = allOnMainThread && onMainThread();
    };
  }
  int count(SourceID slot) const {
    const auto it = counts.find(slot);
    return it == counts.end() ? 0 : it->second;
  }
};

// Interruption reports, in order.
struct ReportLog {
  struct Report {
    SourceID slot;
    std::string message;
    bool onMainThread;
  };
  std::vector<Report> reports;
  auto handler() {
    return [this](SourceID slot, const std::string& message) { reports.push_back({slot, message, onMainThread()}); };
  }
};

}  // namespace vorna::test
