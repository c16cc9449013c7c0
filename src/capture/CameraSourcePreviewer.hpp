#pragma once

#include <memory>
#include <optional>
#include <string>

#include "capture/LiveSourcePreviewFrame.hpp"
#include "capture/SharedCameraCaptureSession.hpp"
#include "capture/SourcePreviewer.hpp"
#include "concurrency/MainThreadQueue.hpp"

namespace vorna {

// The live picture of a camera slot: a preview lease on the camera's shared session, whose
// frames go straight to the frame callback on the main thread. The lease is held from
// creation on, so the camera counts as in use until `stop` (or destruction) gives it up.
// Previews hear nothing of camera interruptions. Main thread only.
class CameraSourcePreviewer final : public SourcePreviewer {
 public:
  // Acquires the preview lease; throws what `SharedCameraCaptureSession::acquireLease`
  // throws (the camera is not connected or the binding has no device).
  CameraSourcePreviewer(const SourceDefinition& source, SharedCameraSessionRegistry& registry,
                        PreviewFrameHandler onFrame);
  // Gives the lease's preview client up when `stop` was not called.
  ~CameraSourcePreviewer() override;

  const std::string& signature() const override { return signature_; }
  void start(StartCompletion completion) override;
  void stop(std::function<void()> completion) override;

 private:
  const std::string signature_;
  SharedCameraCaptureSessionLease lease_;
  bool isStopped_ = false;
  // Receives the lease's futures on the main thread; what waits there dies with the previewer.
  MainThreadQueue queue_;
};

}  // namespace vorna
