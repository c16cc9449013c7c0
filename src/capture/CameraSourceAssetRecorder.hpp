#pragma once

#include <filesystem>
#include <memory>

#include "capture/SharedCameraCaptureSession.hpp"
#include "capture/SourceAssetRecorder.hpp"

namespace vorna {

// Records a camera slot into a QuickTime movie through the shared camera session: `start`
// registers the slot's writer on the session (opening the camera when nobody uses it yet),
// `finish` takes it out, waits for the file and lets the session stop when unused. The slot's
// live picture and interruption reports come from the session (through the lease the caller
// acquired for this recording). Main thread only.
class CameraSourceAssetRecorder final : public SourceAssetRecorder {
 public:
  // Never fails: the lease is acquired by the caller. The file follows `take`'s timeline.
  CameraSourceAssetRecorder(std::filesystem::path outputURL, SharedCameraCaptureSessionLease lease,
                            std::shared_ptr<const TakeTimeline> take = nullptr)
      : outputURL_(std::move(outputURL)), lease_(std::move(lease)), take_(std::move(take)) {}

  // Fails with `CaptureRecordingError::cameraInputRejected` when the camera cannot be opened;
  // the lease's client and interruption handler are given up first, so a recorder that never
  // started leaves nothing behind on the session.
  QFuture<void> start() override;
  QFuture<void> finish() override;
  // `noFile` when the recording never started.
  std::optional<WriterFinishStatus> fileStatus() const override;

  const std::filesystem::path& outputURL() const { return outputURL_; }
  const SharedCameraCaptureSessionLease& lease() const { return lease_; }

 private:
  std::filesystem::path outputURL_;
  SharedCameraCaptureSessionLease lease_;
  std::shared_ptr<const TakeTimeline> take_;
  // The slot's writer on the session, from a successful start on. Shared with the start's
  // continuation, which may outlive the recorder.
  std::shared_ptr<std::shared_ptr<SampleBufferAssetWriter>> writer_ =
      std::make_shared<std::shared_ptr<SampleBufferAssetWriter>>();
};

}  // namespace vorna
