#pragma once

#include "capture/CapturePermissions.hpp"
#include "capture/CaptureRecorderFactory.hpp"
#include "capture/MicrophoneCaptureBackend.hpp"
#include "capture/RecordingPresetCalibration.hpp"
#include "capture/ScreenCaptureStream.hpp"
#include "capture/ShareableContent.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"

namespace vorna {

// The recorders of a Linux desktop: PulseAudio microphones (through the given backend),
// cameras through the shared camera sessions of the registry, and displays and windows found
// in the current shareable content, each recorded through a screen stream of its own. Everything it is given must
// outlive it and the recorders it made. Main thread only.
class LinuxCaptureRecorderFactory final : public CaptureRecorderFactory {
 public:
  struct Services {
    CapturePermissions& permissions;
    SharedCameraSessionRegistry& cameras;
    MicrophoneCaptureBackend& microphones;
    ShareableContentProvider& content;
    ScreenCaptureStreamFactory& screens;
    std::shared_ptr<const LivePictureSizes> livePictureSizes = nullptr;
    std::shared_ptr<RecordingPresetCalibration> encoderPresets = nullptr;
  };

  explicit LinuxCaptureRecorderFactory(Services services) : services_(services) {}

  std::shared_ptr<SourceAssetRecorder> makeMicrophoneRecorder(const AudioInputDefinition& input,
                                                              const std::filesystem::path& outputURL,
                                                              AudioInterruptionCallback onInterruption,
                                                              std::shared_ptr<const TakeTimeline> take) override;
  std::shared_ptr<SourceAssetRecorder> makeCameraRecorder(const SourceDefinition& source,
                                                          const std::filesystem::path& outputURL,
                                                          RecordingFrameCallback onFrame,
                                                          RecordingInterruptionCallback onInterruption,
                                                          std::shared_ptr<const TakeTimeline> take) override;
  std::shared_ptr<SourceAssetRecorder> makeScreenRecorder(const SourceDefinition& source,
                                                          const std::filesystem::path& outputURL,
                                                          RecordingFrameCallback onFrame,
                                                          RecordingInterruptionCallback onInterruption,
                                                          std::shared_ptr<const TakeTimeline> take) override;

 private:
  Services services_;
};

}  // namespace vorna
