#include "capture/CameraSourceAssetRecorder.hpp"

#include <QPromise>

#include "capture/MainThreadCompletion.hpp"

namespace vorna {

QFuture<void> CameraSourceAssetRecorder::start() {
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> started = promise->future();
  promise->start();
  SharedCameraCaptureSessionLease lease = lease_;
  whenFinished(lease_.startRecording(outputURL_, take_),
               [writer = writer_, promise, lease](std::exception_ptr failure) mutable {
                 if (!failure) {
                   *writer = lease.session()->recordingWriter(lease.sourceID());
                   promise->finish();
                   return;
                 }
                 // The lease still holds its client and handler; a recorder that failed to start is
                 // dropped without `finish`, so give them up here before failing.
                 whenFinished(lease.stopRecording(), [promise, failure](std::exception_ptr) {
                   promise->setException(failure);
                   promise->finish();
                 });
               });
  return started;
}

std::optional<WriterFinishStatus> CameraSourceAssetRecorder::fileStatus() const {
  if (!*writer_) return WriterFinishStatus::noFile;
  return (*writer_)->finishStatus();
}

QFuture<void> CameraSourceAssetRecorder::finish() {
  return relayedToMainThread(lease_.stopRecording(), /*keepFailure=*/false);
}

}  // namespace vorna
