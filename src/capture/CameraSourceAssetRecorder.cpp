#include "capture/CameraSourceAssetRecorder.hpp"

#include <exception>

#include "concurrency/Promises.hpp"

namespace vorna {

namespace {

// `writer` receives the slot's writer on the session once the recording runs.
QCoro::Task<void> startRecording(SharedCameraCaptureSessionLease lease, std::filesystem::path outputURL,
                                 std::shared_ptr<const TakeTimeline> take,
                                 std::shared_ptr<std::shared_ptr<SampleBufferAssetWriter>> writer) {
  std::exception_ptr failure;
  try {
    co_await settled(lease.startRecording(std::move(outputURL), std::move(take)));
    *writer = lease.session()->recordingWriter(lease.sourceID());
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  // The lease still holds its client and handler; a recorder that failed to start is dropped
  // without `finish`, so give them up here before failing.
  try {
    co_await settled(lease.stopRecording());
  } catch (const std::exception&) {
    // The start's own failure is the one to report.
  }
  std::rethrow_exception(failure);
}

QCoro::Task<void> stopRecording(SharedCameraCaptureSessionLease lease) {
  try {
    co_await settled(lease.stopRecording());
  } catch (const std::exception&) {
    // Finishing never fails: the file is as complete as the camera let it be.
  }
}

}  // namespace

QFuture<void> CameraSourceAssetRecorder::start() {
  return toFuture(startRecording(lease_, outputURL_, take_, writer_));
}

std::optional<WriterFinishStatus> CameraSourceAssetRecorder::fileStatus() const {
  if (!*writer_) return WriterFinishStatus::noFile;
  return (*writer_)->finishStatus();
}

QFuture<void> CameraSourceAssetRecorder::finish() { return toFuture(stopRecording(lease_)); }

}  // namespace vorna
