#include "ui/timeline/AudioTimelineClips.hpp"

#include <algorithm>

namespace vorna {

namespace {

const RecordingSegment* segmentWithID(const std::vector<RecordingSegment>& segments, const Uuid& id) {
  const auto it = std::find_if(segments.begin(), segments.end(), [&](const RecordingSegment& s) { return s.id == id; });
  return it == segments.end() ? nullptr : &*it;
}

std::optional<double> durationOf(const std::map<Uuid, double>& durations, const Uuid& id) {
  const auto it = durations.find(id);
  return it == durations.end() ? std::nullopt : std::optional<double>(it->second);
}

}  // namespace

std::vector<AudioTimelineClip> audioTimelineClips(const std::optional<AudioPlaybackClip>& playbackPlan,
                                                  RecordingState state, const std::vector<RecordingSegment>& segments,
                                                  const std::vector<AudioRecordingAsset>& assets,
                                                  const std::map<Uuid, double>& assetDurations) {
  std::vector<AudioTimelineClip> clips;
  if (playbackPlan) {
    for (const AudioPlaybackSegmentClip& piece : playbackPlan->segments) {
      if (const RecordingSegment* segment = segmentWithID(segments, piece.segmentID)) {
        clips.push_back({*segment, piece.assetID, durationOf(assetDurations, piece.assetID)});
      }
    }
    return clips;
  }
  if (state != RecordingState::recording) return clips;
  for (const AudioRecordingAsset& asset : assets) {
    if (!asset.segmentID) continue;
    if (const RecordingSegment* segment = segmentWithID(segments, *asset.segmentID)) {
      clips.push_back({*segment, asset.id, durationOf(assetDurations, asset.id)});
    }
  }
  return clips;
}

double steppedAudioVolumePercent(double percent, double step) { return std::min(200.0, std::max(0.0, percent + step)); }

}  // namespace vorna
