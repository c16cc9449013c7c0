#pragma once

#include <memory>

#include "capture/LiveSourcePreviewFrame.hpp"
#include "capture/ScreenSourcePreviewer.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "capture/SourcePreviewer.hpp"

namespace vorna {

// Makes the previewer of one binding. Main thread only.
class SourcePreviewerFactory {
 public:
  virtual ~SourcePreviewerFactory() = default;

  // A previewer, not started, or an exception whose text is the slot's failure text. `onNotice`
  // is told what a running preview says while it waits for its source.
  virtual std::shared_ptr<SourcePreviewer> makePreviewer(const SourceDefinition& source, PreviewFrameHandler onFrame,
                                                         PreviewFailureHandler onFailure,
                                                         PreviewNoticeHandler onNotice) = 0;
};

// Previewers by kind: a screen previewer for a display or window slot; for a camera slot,
// camera access is required first (`CapturePermissionError::cameraDenied` otherwise), then a
// preview lease on the camera's shared session; any other binding is
// `CapturePreviewError::sourceUnavailable`. The services and the registry must outlive the
// factory and its previewers.
class CapturePreviewerFactory final : public SourcePreviewerFactory {
 public:
  CapturePreviewerFactory(ScreenPreviewServices services, SharedCameraSessionRegistry& cameras)
      : services_(services), cameras_(cameras) {}

  std::shared_ptr<SourcePreviewer> makePreviewer(const SourceDefinition& source, PreviewFrameHandler onFrame,
                                                 PreviewFailureHandler onFailure,
                                                 PreviewNoticeHandler onNotice) override;

 private:
  ScreenPreviewServices services_;
  SharedCameraSessionRegistry& cameras_;
};

}  // namespace vorna
