#pragma once

#include <filesystem>
#include <memory>

#include "capture/SourceAssetRecorder.hpp"
#include "capture/TakeTimeline.hpp"
#include "document/AudioInputDefinition.hpp"
#include "document/SourceDefinition.hpp"

namespace vorna {

// Makes the recorders of a take. The real one is `LinuxCaptureRecorderFactory`; tests wrap it
// to watch the order of starts and finishes or to make one step fail.
//
// Every call runs on the main thread, synchronously, and either returns a recorder that has
// not started (nothing captured, no file) or throws, leaving nothing behind. Every recorder of
// a take writes its file on the take's timeline (`take`; none: each file starts at its own
// first frame or sample).
class CaptureRecorderFactory {
 public:
  virtual ~CaptureRecorderFactory() = default;

  // The microphone `input` into an M4A file at `outputURL`. Throws
  // `CaptureRecordingError::audioInputRejected` / `audioOutputRejected`.
  virtual std::shared_ptr<SourceAssetRecorder> makeMicrophoneRecorder(const AudioInputDefinition& input,
                                                                      const std::filesystem::path& outputURL,
                                                                      AudioInterruptionCallback onInterruption,
                                                                      std::shared_ptr<const TakeTimeline> take) = 0;

  // A camera slot into a QuickTime movie, through a recording lease on the shared camera
  // session. Throws `CaptureRecordingError::sourceUnavailable` when the slot has no device
  // identifier or the camera is not connected.
  virtual std::shared_ptr<SourceAssetRecorder> makeCameraRecorder(const SourceDefinition& source,
                                                                  const std::filesystem::path& outputURL,
                                                                  RecordingFrameCallback onFrame,
                                                                  RecordingInterruptionCallback onInterruption,
                                                                  std::shared_ptr<const TakeTimeline> take) = 0;

  // A display or window slot into an MPEG-4 file, with a capture stream of its own. Throws
  // `CapturePermissionError::screenRecordingDenied` (after sending the user to the screen
  // recording settings), `CaptureRecordingError::sourceUnavailable` when the display or window
  // is gone, `missingSourceKind` for a slot that is neither.
  virtual std::shared_ptr<SourceAssetRecorder> makeScreenRecorder(const SourceDefinition& source,
                                                                  const std::filesystem::path& outputURL,
                                                                  RecordingFrameCallback onFrame,
                                                                  RecordingInterruptionCallback onInterruption,
                                                                  std::shared_ptr<const TakeTimeline> take) = 0;
};

}  // namespace vorna
