#include <algorithm>
#include <iterator>

#include "capture/LivePictureMaker.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// The pictures a take's recorders deliver: each is the slot's live picture, and the first of
// a slot's file gives the asset being recorded its aspect ratio.

namespace vorna {

void RecordingWorkspaceModel::handleRecorderFrame(SourceID slot, const QImage& image) {
  previews_.showFrame(slot, image);
  updateRawAssetGeometry(slot, image);
}

void RecordingWorkspaceModel::updateRawAssetGeometry(SourceID slot, const QImage& image) {
  if (state_.recordingState != RecordingState::recording) return;
  std::optional<Uuid> openSegment;
  for (auto it = state_.timeline.segments.rbegin(); it != state_.timeline.segments.rend(); ++it) {
    if (!it->endTime) {
      openSegment = it->id;
      break;
    }
  }
  for (auto it = state_.rawAssets.rbegin(); it != state_.rawAssets.rend(); ++it) {
    if (it->sourceID != slot || it->segmentID != openSegment || it->sourceAspectRatio) continue;
    const auto index = static_cast<std::size_t>(std::distance(it, state_.rawAssets.rend()) - 1);
    const QSize captured = livePictureSourceSize(image);
    const double ratio = static_cast<double>(captured.width()) / std::max(static_cast<double>(captured.height()), 1.0);
    mutate(
        state_.rawAssets, [&](RawRecordingAssets& assets) { assets[index].sourceAspectRatio = ratio; },
        &RecordingWorkspaceModel::rawAssetsChanged);
    return;
  }
}

}  // namespace vorna
