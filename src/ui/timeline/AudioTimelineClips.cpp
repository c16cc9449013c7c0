/*
 * Pairs recording segments with audio assets for the audio lane, and steps the volume within its
 * limits.
 */
#include "ui/timeline/AudioTimelineClips.hpp"

#include <algorithm>

#include "workspace/PlaybackPlans.hpp"

namespace vorna {

std::vector<AudioTimelineClip> audioTimelineClips(
    const std::vector<RecordingSegment>& segments, const std::vector<AudioRecordingAsset>& assets,
    const std::function<std::optional<double>(const Uuid& assetID)>& assetDuration) {
  std::vector<AudioTimelineClip> clips;
  for (const RecordingSegment& segment : segments) {
    const Uuid key = segmentMediaKey(segment);
    const auto asset =
        std::find_if(assets.begin(), assets.end(), [&](const AudioRecordingAsset& a) { return a.segmentID == key; });
    // A segment without a matching asset is left out, so the result can be shorter than the
    // segments and indices need not line up.
    if (asset != assets.end()) clips.push_back({segment, asset->id, assetDuration(asset->id)});
  }
  return clips;
}

// 198 plus 5 stops at 200, and 3 minus 5 stops at 0.
double steppedAudioVolumePercent(double percent, double step) { return std::min(200.0, std::max(0.0, percent + step)); }

}  // namespace vorna
