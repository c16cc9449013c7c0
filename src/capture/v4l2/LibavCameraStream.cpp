/*
 * Reads a camera on a thread of its own and passes the pictures to the handlers. `start` opens the
 * input on the caller's thread, so a rejected device is reported by exception before any reader
 * exists. The handlers run on the reader thread, and `stop` joins that thread, so a handler must
 * not call `stop`.
 */
#include "capture/v4l2/LibavCameraStream.hpp"

#include <chrono>
#include <exception>
#include <utility>

#include "capture/CaptureRecordingError.hpp"
#include "concurrency/ThreadPriority.hpp"
#include "media/MediaError.hpp"

namespace vorna::v4l2 {

namespace {
// How long the reader waits before asking a device without a picture again.
constexpr auto kPollInterval = std::chrono::milliseconds(2);
}  // namespace

LibavCameraStream::LibavCameraStream(LiveVideoInputSettings settings) : settings_(std::move(settings)) {}

LibavCameraStream::~LibavCameraStream() { stop(); }

void LibavCameraStream::start(CameraStreamHandlers handlers) {
  // The thread stays joinable after the input ends or fails by itself, so a new start has no
  // effect until `stop` has run.
  if (reader_.joinable()) return;
  try {
    input_ = std::make_unique<LiveVideoInput>(settings_);
  } catch (const MediaError&) {
    throw CaptureRecordingError::cameraInputRejected();
  }
  reader_ = std::jthread([this, handlers = std::move(handlers)](std::stop_token stop) { read(stop, handlers); });
}

void LibavCameraStream::stop() {
  if (reader_.joinable()) {
    reader_.request_stop();
    reader_.join();
  }
  reader_ = std::jthread();
  // Only after the join: the reader uses the input without a lock.
  input_.reset();
}

void LibavCameraStream::read(std::stop_token stop, CameraStreamHandlers handlers) {
  // A picture read late waits in the device's few buffers; once they are full, pictures are lost.
  nameCurrentThread("camera-read");
  raiseThreadPriority(ThreadPriority::capture);
  if (handlers.onReadingStarted) handlers.onReadingStarted();
  while (!stop.stop_requested()) {
    LiveVideoRead next;
    // An exception that left the thread's function would end the process, so it becomes a failed
    // read.
    try {
      next = input_->read();
    } catch (const std::exception& error) {
      next.status = LiveVideoRead::Status::failed;
      next.errorText = error.what();
    }
    switch (next.status) {
      case LiveVideoRead::Status::frame:
        if (handlers.onFrame) handlers.onFrame(std::move(next.frame));
        break;
      case LiveVideoRead::Status::again:
        std::this_thread::sleep_for(kPollInterval);
        break;
      case LiveVideoRead::Status::ended:
        // No text means a normal end, a text a failure. A requested stop leaves the loop without
        // this call.
        if (handlers.onStopped) handlers.onStopped(std::nullopt);
        return;
      case LiveVideoRead::Status::failed:
        if (handlers.onStopped) handlers.onStopped(next.errorText);
        return;
    }
  }
}

}  // namespace vorna::v4l2
