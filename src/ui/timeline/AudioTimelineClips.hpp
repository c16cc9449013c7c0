#pragma once

// The audio lane's pieces and its volume steps. Pure.

#include <functional>
#include <optional>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/RecordingSegment.hpp"
#include "ui/timeline/TimelineViewInputs.hpp"

namespace vorna {

// One piece per segment of `segments` that has audio, in the segments' order: the first of
// `assets` recorded under the segment's media key (`segmentMediaKey`), whatever the state of
// the workspace and whether or not its file is still there (a missing file draws a flat
// clip). Pieces carry `assetDuration` of the asset, the length of its file where known.
std::vector<AudioTimelineClip> audioTimelineClips(
    const std::vector<RecordingSegment>& segments, const std::vector<AudioRecordingAsset>& assets,
    const std::function<std::optional<double>(const Uuid& assetID)>& assetDuration);

// The audio volume buttons: five percent down or up, held within 0...200, and the reset.
inline constexpr double kAudioVolumeStep = 5;
inline constexpr double kResetAudioVolumePercent = 100;
double steppedAudioVolumePercent(double percent, double step);

}  // namespace vorna
