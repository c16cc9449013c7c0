#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/VideoFrame.hpp"

namespace vorna {

// What an open camera stream tells its owner. All run on the stream's own reading thread, one
// call at a time, and must not call back into the stream.
struct CameraStreamHandlers {
  // Once, as the reading thread starts, before it reads: the owner may note which thread reads.
  std::function<void()> onReadingStarted;
  // Every decoded picture, stamped with the media clock, in the camera's own layout and size
  // (YUV frames carry their colour matrix).
  std::function<void(VideoFrame)> onFrame;
  // The stream stopped by itself and delivers nothing more: a read error with the platform's
  // text ("No such device" when the camera was unplugged), or none when the stream just ended.
  std::function<void(std::optional<std::string> errorText)> onStopped;
};

// One camera, opened on `start` and closed on `stop`. Owned and driven by one owner thread
// (the shared camera session's queue); the frames arrive on a thread of the stream's own.
class CameraStream {
 public:
  virtual ~CameraStream() = default;
  // Opens the camera in its capture mode and starts reading. Throws
  // `CaptureRecordingError::cameraInputRejected` when the camera cannot be opened (busy, gone,
  // refused mode). Called only while stopped.
  virtual void start(CameraStreamHandlers handlers) = 0;
  // Stops reading and closes the camera; once it returns no handler runs any more. Does nothing
  // when not started. Never throws.
  virtual void stop() = 0;
};

// Makes camera streams by unique device identifier. The real one is `v4l2::V4l2CameraBackend`;
// tests use the same stream code on libavdevice's lavfi test source.
class CameraCaptureBackend {
 public:
  virtual ~CameraCaptureBackend() = default;
  // A stream for the camera, not yet opened; none when no camera with that identifier is
  // connected. Main thread; never throws.
  virtual std::unique_ptr<CameraStream> makeStream(const std::string& deviceID) = 0;
};

}  // namespace vorna
