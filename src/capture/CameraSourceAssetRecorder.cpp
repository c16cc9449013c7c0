#include "capture/CameraSourceAssetRecorder.hpp"

#include <exception>

#include "concurrency/Promises.hpp"

namespace vorna {

namespace {

QCoro::Task<void> startRecording(SharedCameraCaptureSessionLease lease, std::filesystem::path outputURL) {
  std::exception_ptr failure;
  try {
    co_await settled(lease.startRecording(std::move(outputURL)));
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

QFuture<void> CameraSourceAssetRecorder::start() { return toFuture(startRecording(lease_, outputURL_)); }

QFuture<void> CameraSourceAssetRecorder::finish() { return toFuture(stopRecording(lease_)); }

}  // namespace vorna
