/*
 * Picks the previewer class from the binding's kind, or throws when none serves it. A screen
 * previewer takes all three callbacks, a camera previewer only the one for frames.
 */
#include "capture/SourcePreviewerFactory.hpp"

#include "capture/CameraSourcePreviewer.hpp"
#include "capture/CapturePreviewError.hpp"

namespace vorna {

std::shared_ptr<SourcePreviewer> CapturePreviewerFactory::makePreviewer(const SourceDefinition& source,
                                                                        PreviewFrameHandler onFrame,
                                                                        PreviewFailureHandler onFailure,
                                                                        PreviewNoticeHandler onNotice) {
  if (source.kind == SourceKind::displayCapture || source.kind == SourceKind::windowCapture) {
    return std::make_shared<ScreenSourcePreviewer>(source, services_, std::move(onFrame), std::move(onFailure),
                                                   std::move(onNotice));
  }
  if (source.kind == SourceKind::cameraCapture) {
    // Asked before the previewer exists, so a denial thrown here leaves nothing to release.
    services_.permissions.requestCameraAccess();
    return std::make_shared<CameraSourcePreviewer>(source, cameras_, std::move(onFrame));
  }
  // A binding without a kind also ends here, since an empty optional equals neither kind tested
  // above.
  throw CapturePreviewError::sourceUnavailable(source);
}

}  // namespace vorna
