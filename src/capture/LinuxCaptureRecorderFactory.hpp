#pragma once

#include "capture/CaptureRecorderFactory.hpp"
#include "capture/CapturePermissions.hpp"
#include "capture/MicrophoneCaptureBackend.hpp"
#include "capture/ShareableContent.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"

namespace vorna {

// The recorders of a Linux desktop: PulseAudio microphones (through the given backend),
// cameras through the shared camera sessions of the registry, and X11 displays and windows
// found in the current shareable content. Everything it is given must outlive it and the
// recorders it made. Main thread only.
class LinuxCaptureRecorderFactory final : public CaptureRecorderFactory {
 public:
  struct Services {
    CapturePermissions& permissions;
    SharedCameraSessionRegistry& cameras;
    MicrophoneCaptureBackend& microphones;
    ShareableContentProvider& content;
  };

  explicit LinuxCaptureRecorderFactory(Services services) : services_(services) {}

  std::shared_ptr<SourceAssetRecorder> makeMicrophoneRecorder(const AudioInputDefinition& input,
                                                              const std::filesystem::path& outputURL,
                                                              AudioInterruptionCallback onInterruption) override;
  std::shared_ptr<SourceAssetRecorder> makeCameraRecorder(const SourceDefinition& source,
                                                          const std::filesystem::path& outputURL,
                                                          RecordingFrameCallback onFrame,
                                                          RecordingInterruptionCallback onInterruption) override;
  std::shared_ptr<SourceAssetRecorder> makeScreenRecorder(const SourceDefinition& source,
                                                          const std::filesystem::path& outputURL,
                                                          RecordingFrameCallback onFrame,
                                                          RecordingInterruptionCallback onInterruption) override;

 private:
  Services services_;
};

}  // namespace vorna
