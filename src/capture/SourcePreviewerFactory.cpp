#include "capture/SourcePreviewerFactory.hpp"

#include "capture/CapturePreviewError.hpp"

namespace vorna {

std::shared_ptr<SourcePreviewer> CapturePreviewerFactory::makePreviewer(const SourceDefinition& source,
                                                                        PreviewFrameHandler onFrame,
                                                                        PreviewFailureHandler onFailure) {
  if (source.kind == SourceKind::displayCapture || source.kind == SourceKind::windowCapture) {
    return std::make_shared<ScreenSourcePreviewer>(source, services_, std::move(onFrame), std::move(onFailure));
  }
  if (source.kind == SourceKind::cameraCapture) {
    services_.permissions.requestCameraAccess();
  }
  throw CapturePreviewError::sourceUnavailable(source);
}

}  // namespace vorna
