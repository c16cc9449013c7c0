#pragma once

// The audio lane's pieces and its volume steps. Pure.

#include <map>
#include <optional>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/PlaybackClip.hpp"
#include "document/RecordingSegment.hpp"
#include "document/RecordingState.hpp"
#include "ui/timeline/TimelineViewInputs.hpp"

namespace vorna {

// With a playback plan: one piece per segment clip of the plan whose segment is on the
// timeline (the first with that id), in the plan's order. Without one, while recording: one
// piece per audio asset whose segment is on the timeline, in asset order. Otherwise none.
// Pieces carry the asset's file duration where it is known.
std::vector<AudioTimelineClip> audioTimelineClips(const std::optional<AudioPlaybackClip>& playbackPlan,
                                                  RecordingState state, const std::vector<RecordingSegment>& segments,
                                                  const std::vector<AudioRecordingAsset>& assets,
                                                  const std::map<Uuid, double>& assetDurations);

// The audio volume buttons: five percent down or up, held within 0...200, and the reset.
inline constexpr double kAudioVolumeStep = 5;
inline constexpr double kResetAudioVolumePercent = 100;
double steppedAudioVolumePercent(double percent, double step);

}  // namespace vorna
