#include "workspace/PlaybackPlans.hpp"

#include <algorithm>
#include <cmath>

#include "workspace/WorkspaceDerivedState.hpp"

namespace vorna {

namespace {

double segmentLength(const TimelineProject& timeline, const RecordingSegment& segment) {
  return std::max(0.0, segment.effectiveEnd(timeline.duration) - segment.startTime);
}

template <class Asset>
bool belongsTo(const Asset& asset, const Uuid& key) {
  return asset.segmentID && *asset.segmentID == key;
}

// The first of `assets` that passes `select` and belongs to `key`.
template <class Asset, class Select>
const Asset* firstBelonging(const std::vector<Asset>& assets, const Uuid& key, Select select) {
  const auto found =
      std::find_if(assets.begin(), assets.end(), [&](const Asset& a) { return select(a) && belongsTo(a, key); });
  return found == assets.end() ? nullptr : &*found;
}

}  // namespace

Uuid segmentMediaKey(const RecordingSegment& segment) { return segment.sourceSegmentID.value_or(segment.id); }

bool segmentContains(const TimelineProject& timeline, const RecordingSegment& segment, double time) {
  const double end = segment.effectiveEnd(timeline.duration);
  if (segment.startTime <= time && time < end) return true;
  return time == end && !timeline.segments.empty() && timeline.segments.back().id == segment.id;
}

std::optional<SourcePlaybackClip> sourcePlaybackClip(const PlaybackMedia& media, SourceID slot, double time) {
  const TimelineProject& timeline = media.timeline;
  if (std::fabs(time - timeline.duration) <= kAutosnapThreshold) return std::nullopt;
  const auto ofSlot = [slot](const RawRecordingAsset& asset) { return asset.sourceID == slot; };

  SourcePlaybackClip clip{.sourceID = slot, .segments = {}, .timelineTime = time, .sourceAspectRatio = std::nullopt};
  for (const RecordingSegment& segment : timeline.segments) {
    const RawRecordingAsset* asset = firstBelonging(media.rawAssets, segmentMediaKey(segment), ofSlot);
    if (asset == nullptr) continue;
    const double length = segmentLength(timeline, segment);
    if (!(length > 0)) continue;
    std::optional<std::filesystem::path> url = media.locate(asset->relativePath);
    if (!url) continue;
    clip.segments.push_back({asset->id, std::move(*url), segment.startTime, length, segment.mediaStartTime});
  }
  if (clip.segments.empty()) return std::nullopt;

  const auto underCursor = std::find_if(timeline.segments.begin(), timeline.segments.end(),
                                        [&](const RecordingSegment& s) { return segmentContains(timeline, s, time); });
  const RawRecordingAsset* current = nullptr;
  if (underCursor != timeline.segments.end()) {
    current = firstBelonging(media.rawAssets, segmentMediaKey(*underCursor), ofSlot);
  } else {
    const auto unsegmented = std::find_if(media.rawAssets.begin(), media.rawAssets.end(),
                                          [&](const RawRecordingAsset& a) { return ofSlot(a) && !a.segmentID; });
    if (unsegmented != media.rawAssets.end()) current = &*unsegmented;
  }
  if (current != nullptr && current->sourceAspectRatio) {
    clip.sourceAspectRatio = current->sourceAspectRatio;
  } else {
    const auto played = std::find_if(media.rawAssets.begin(), media.rawAssets.end(), [&](const RawRecordingAsset& a) {
      return std::any_of(clip.segments.begin(), clip.segments.end(),
                         [&](const SourcePlaybackSegmentClip& piece) { return piece.assetID == a.id; });
    });
    if (played != media.rawAssets.end()) clip.sourceAspectRatio = played->sourceAspectRatio;
  }
  return clip;
}

std::optional<AudioPlaybackSegmentClip> audioPlaybackSegmentClip(const PlaybackMedia& media,
                                                                 const RecordingSegment& segment) {
  const AudioRecordingAsset* asset =
      firstBelonging(media.audioAssets, segmentMediaKey(segment), [](const AudioRecordingAsset&) { return true; });
  if (asset == nullptr) return std::nullopt;
  const double length = segmentLength(media.timeline, segment);
  if (!(length > 0)) return std::nullopt;
  std::optional<std::filesystem::path> url = media.locate(asset->relativePath);
  if (!url) return std::nullopt;
  return AudioPlaybackSegmentClip{asset->id,         segment.id, std::move(*url),
                                  segment.startTime, length,     segment.mediaStartTime};
}

std::optional<AudioPlaybackClip> audioPlaybackClip(const PlaybackMedia& media, double time, bool isMuted) {
  AudioPlaybackClip clip{
      .segments = {}, .volumeBlocks = media.timeline.audioVolumeBlocks, .timelineTime = time, .isMuted = isMuted};
  for (const RecordingSegment& segment : media.timeline.segments) {
    if (std::optional<AudioPlaybackSegmentClip> piece = audioPlaybackSegmentClip(media, segment))
      clip.segments.push_back(std::move(*piece));
  }
  if (clip.segments.empty()) return std::nullopt;
  return clip;
}

std::vector<ShapeClip> visibleShapes(const TimelineProject& timeline, const std::optional<Uuid>& selectedShapeID,
                                     double time) {
  std::vector<ShapeClip> shapes;
  for (const ShapeClip& shape : timeline.shapeClips) {
    if ((selectedShapeID && shape.id == *selectedShapeID) || shape.isVisible(time, timeline.duration))
      shapes.push_back(shape);
  }
  std::stable_sort(shapes.begin(), shapes.end(),
                   [](const ShapeClip& a, const ShapeClip& b) { return a.creationOrder < b.creationOrder; });
  return shapes;
}

}  // namespace vorna
