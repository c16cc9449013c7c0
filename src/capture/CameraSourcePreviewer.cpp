#include "capture/CameraSourcePreviewer.hpp"

#include <QFuture>
#include <exception>

namespace vorna {

CameraSourcePreviewer::CameraSourcePreviewer(const SourceDefinition& source, SharedCameraSessionRegistry& registry,
                                             PreviewFrameHandler onFrame)
    : signature_(makeSourceSignature(source)),
      lease_(SharedCameraCaptureSession::acquireLease(registry, source, std::move(onFrame), /*forPreview=*/true)) {}

CameraSourcePreviewer::~CameraSourcePreviewer() {
  if (!isStopped_) lease_.stopPreview();  // the session finishes this on its own
}

void CameraSourcePreviewer::start(StartCompletion completion) {
  queue_.whenFinished(lease_.startPreview(), [this, completion = std::move(completion)](QFuture<void> started) {
    std::optional<std::string> failure;
    try {
      started.waitForFinished();  // rethrows the start's failure
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = std::string();
    }
    if (failure && !isStopped_) {
      // A failed start gives its client up at once: the caller drops this previewer unstopped.
      isStopped_ = true;
      lease_.stopPreview();
    }
    if (completion) completion(failure);
  });
}

void CameraSourcePreviewer::stop(std::function<void()> completion) {
  if (isStopped_) {
    queue_.post([completion = std::move(completion)] {
      if (completion) completion();
    });
    return;
  }
  isStopped_ = true;
  queue_.whenFinished(lease_.stopPreview(), [completion = std::move(completion)](QFuture<void>) {
    if (completion) completion();
  });
}

}  // namespace vorna
