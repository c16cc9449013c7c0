/*
 * Builds a new recorder on each call from the services it borrows, handing over the output path,
 * the callbacks and the take's timeline. It keeps no reference to what it made, so the returned
 * shared pointer decides how long a recorder lives.
 */
#include "capture/LinuxCaptureRecorderFactory.hpp"

#include "capture/AudioAssetRecorder.hpp"
#include "capture/CameraSourceAssetRecorder.hpp"
#include "capture/ScreenSourceAssetRecorder.hpp"
#include "capture/SharedCameraCaptureSession.hpp"

namespace vorna {

std::shared_ptr<SourceAssetRecorder> LinuxCaptureRecorderFactory::makeMicrophoneRecorder(
    const AudioInputDefinition& input, const std::filesystem::path& outputURL, AudioInterruptionCallback onInterruption,
    std::shared_ptr<const TakeTimeline> take) {
  return AudioAssetRecorder::create(services_.microphones, input, outputURL, std::move(onInterruption),
                                    std::move(take));
}

std::shared_ptr<SourceAssetRecorder> LinuxCaptureRecorderFactory::makeCameraRecorder(
    const SourceDefinition& source, const std::filesystem::path& outputURL, RecordingFrameCallback onFrame,
    RecordingInterruptionCallback onInterruption, std::shared_ptr<const TakeTimeline> take) {
  // Both callbacks go to the lease, not to the recorder, which gets only the path, the lease and
  // the timeline. The lease is moved, so the recorder becomes its holder.
  SharedCameraCaptureSessionLease lease = SharedCameraCaptureSession::acquireLease(
      services_.cameras, source, std::move(onFrame), /*forPreview=*/false, std::move(onInterruption));
  return std::make_shared<CameraSourceAssetRecorder>(outputURL, std::move(lease), std::move(take));
}

std::shared_ptr<SourceAssetRecorder> LinuxCaptureRecorderFactory::makeScreenRecorder(
    const SourceDefinition& source, const std::filesystem::path& outputURL, RecordingFrameCallback onFrame,
    RecordingInterruptionCallback onInterruption, std::shared_ptr<const TakeTimeline> take) {
  // The services are matched by position, so their order here must follow the fields of
  // ScreenRecorderServices. They are not moved out, because the next screen recorder needs them
  // too.
  return std::make_shared<ScreenSourceAssetRecorder>(
      source, outputURL,
      ScreenRecorderServices{services_.permissions, services_.content, services_.screens, services_.livePictureSizes,
                             services_.encoderPresets},
      std::move(onFrame), std::move(onInterruption), std::move(take));
}

}  // namespace vorna
