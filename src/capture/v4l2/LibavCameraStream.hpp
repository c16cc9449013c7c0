#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "capture/CameraCaptureBackend.hpp"
#include "media/LiveVideoInput.hpp"

namespace vorna::v4l2 {

// A camera read through libavdevice: opened with the given input format and URL (a V4L2 node
// with its chosen mode; tests give the lavfi test source), read and decoded on a thread of its
// own. The reader waits a couple of milliseconds whenever the device has no picture ready, so
// `stop` never waits for a stalled camera.
class LibavCameraStream final : public CameraStream {
 public:
  explicit LibavCameraStream(LiveVideoInputSettings settings);
  ~LibavCameraStream() override;

  void start(CameraStreamHandlers handlers) override;
  void stop() override;

  const LiveVideoInputSettings& settings() const { return settings_; }

 private:
  void read(std::stop_token stop, CameraStreamHandlers handlers);

  const LiveVideoInputSettings settings_;
  // Opened by `start`, used only by the reading thread while it runs, closed by `stop`.
  std::unique_ptr<LiveVideoInput> input_;
  // Declared last: joins before the input it reads goes away.
  std::jthread reader_;
};

}  // namespace vorna::v4l2
