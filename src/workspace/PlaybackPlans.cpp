/*
 * Builds, once per timeline and media list, an index of what plays when, and answers cursor
 * queries from it. The constructor files assets under their segment's media key, then walks the
 * segments to make picture and audio pieces; the clip methods hand out those pieces with the time
 * asked for. The index keeps copies of the duration, the volume blocks and the spans, so a changed
 * timeline needs a new index.
 */
#include "workspace/PlaybackPlans.hpp"

#include <algorithm>
#include <cmath>

#include "workspace/WorkspaceDerivedState.hpp"

namespace vorna {

namespace {

// The segment's length on a timeline of `duration` (an open segment ends there).
double segmentLength(const RecordingSegment& segment, double duration) {
  // A segment that ends before it starts counts as zero long, and so gets no piece.
  return std::max(0.0, segment.effectiveEnd(duration) - segment.startTime);
}

}  // namespace

// Segments that name the same source segment share one key, and with it the same files, each with
// its own `mediaStartTime`.
Uuid segmentMediaKey(const RecordingSegment& segment) { return segment.sourceSegmentID.value_or(segment.id); }

bool segmentContains(const TimelineProject& timeline, const RecordingSegment& segment, double time) {
  const double end = segment.effectiveEnd(timeline.duration);
  if (segment.startTime <= time && time < end) return true;
  // Ends are exclusive, so a cut belongs to the later segment; the last segment alone also holds
  // its end. With segments 0–5 and 5–8, time 5 is in the second, and so is time 8.
  return time == end && !timeline.segments.empty() && timeline.segments.back().id == segment.id;
}

PlaybackPlanIndex::PlaybackPlanIndex(const PlaybackMedia& media)
    : duration_(media.timeline.duration), volumeBlocks_(media.timeline.audioVolumeBlocks) {
  const TimelineProject& timeline = media.timeline;
  const auto located = [&](const auto& asset) {
    return LocatedAsset{asset.id, media.locate(asset.relativePath), std::nullopt};
  };
  // One pass over each list: the first asset of a kind under a key wins.
  for (const RawRecordingAsset& asset : media.rawAssets) {
    if (!asset.segmentID) continue;
    std::optional<LocatedAsset>& first =
        asset.sourceID == SourceID::source1 ? media_[*asset.segmentID].source1 : media_[*asset.segmentID].source2;
    // The first asset keeps its place even when its file could not be located; a later one under
    // the same key does not stand in for it.
    if (first) continue;
    first = located(asset);
    first->sourceAspectRatio = asset.sourceAspectRatio;
  }
  for (const AudioRecordingAsset& asset : media.audioAssets) {
    if (!asset.segmentID) continue;
    std::optional<LocatedAsset>& first = media_[*asset.segmentID].audio;
    if (!first) first = located(asset);
  }
  for (SourceID id : {SourceID::source1, SourceID::source2}) {
    SlotPlan& slot = id == SourceID::source1 ? source1_ : source2_;
    const auto unsegmented = std::find_if(media.rawAssets.begin(), media.rawAssets.end(),
                                          [&](const RawRecordingAsset& a) { return a.sourceID == id && !a.segmentID; });
    // Assets without a segment are left out of `media_`; the first one per source gives the aspect
    // ratio for times outside the segments.
    if (unsegmented != media.rawAssets.end()) slot.unsegmentedAspect = unsegmented->sourceAspectRatio;
  }

  spans_.reserve(timeline.segments.size());
  for (const RecordingSegment& segment : timeline.segments) {
    spans_.push_back({segment.startTime, segment.effectiveEnd(timeline.duration)});
    const auto key = media_.find(segmentMediaKey(segment));
    const KeyMedia* keyMedia = key == media_.end() ? nullptr : &key->second;
    const double length = segmentLength(segment, timeline.duration);
    for (SourceID id : {SourceID::source1, SourceID::source2}) {
      SlotPlan& slot = id == SourceID::source1 ? source1_ : source2_;
      const std::optional<LocatedAsset>* asset = keyMedia == nullptr       ? nullptr
                                                 : id == SourceID::source1 ? &keyMedia->source1
                                                                           : &keyMedia->source2;
      const bool hasAsset = asset != nullptr && asset->has_value();
      // Pushed for every segment, with or without an asset, so that `segmentAspects` and `spans_`
      // share their indexes; `sourcePlaybackClip` relies on that.
      slot.segmentAspects.push_back(hasAsset ? (*asset)->sourceAspectRatio : std::nullopt);
      // A piece needs an asset, a length above zero and a located file. A segment from 5 to 8
      // gives a piece at 5 lasting 3, read from the segment's `mediaStartTime`.
      if (hasAsset && length > 0 && (*asset)->url)
        slot.pieces.push_back({(*asset)->id, *(*asset)->url, segment.startTime, length, segment.mediaStartTime});
    }
    // This member is called while the index is still being built. It needs `duration_` and
    // `media_`, so the pass over the audio assets must come first.
    if (std::optional<AudioPlaybackSegmentClip> piece = audioPlaybackSegmentClip(segment))
      audioPieces_.push_back(std::move(*piece));
  }

  for (SlotPlan* slot : {&source1_, &source2_}) {
    // Searches in the order of the raw assets, not of the timeline: the first listed asset that
    // has a piece in this slot gives the fallback aspect ratio.
    const auto played = std::find_if(media.rawAssets.begin(), media.rawAssets.end(), [&](const RawRecordingAsset& a) {
      return std::any_of(slot->pieces.begin(), slot->pieces.end(),
                         [&](const SourcePlaybackSegmentClip& piece) { return piece.assetID == a.id; });
    });
    if (played != media.rawAssets.end()) slot->playedAspect = played->sourceAspectRatio;
  }
}

std::optional<std::size_t> PlaybackPlanIndex::segmentAt(double time) const {
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    const SegmentSpan& span = spans_[i];
    // The same end rule as `segmentContains`, by index: the last span includes its end.
    if ((span.start <= time && time < span.end) || (time == span.end && i + 1 == spans_.size())) return i;
  }
  return std::nullopt;
}

std::optional<SourcePlaybackClip> PlaybackPlanIndex::sourcePlaybackClip(SourceID slot, double time) const {
  // At the end of the timeline, within the snap threshold on either side, no picture clip is
  // given.
  if (std::fabs(time - duration_) <= kAutosnapThreshold) return std::nullopt;
  const SlotPlan& slotPlan = plan(slot);
  if (slotPlan.pieces.empty()) return std::nullopt;
  const std::optional<std::size_t> underCursor = segmentAt(time);
  // The segment under the cursor decides, even when it has no aspect ratio; the unsegmented one
  // serves only times outside the segments. If the choice is empty, the played asset's ratio is
  // used.
  std::optional<double> aspect = underCursor ? slotPlan.segmentAspects[*underCursor] : slotPlan.unsegmentedAspect;
  if (!aspect) aspect = slotPlan.playedAspect;
  // The clip carries the pieces of the whole timeline, not just the one under the cursor.
  return SourcePlaybackClip{
      .sourceID = slot, .segments = slotPlan.pieces, .timelineTime = time, .sourceAspectRatio = aspect};
}

std::optional<AudioPlaybackSegmentClip> PlaybackPlanIndex::audioPlaybackSegmentClip(
    const RecordingSegment& segment) const {
  const auto key = media_.find(segmentMediaKey(segment));
  if (key == media_.end() || !key->second.audio) return std::nullopt;
  const LocatedAsset& asset = *key->second.audio;
  const double length = segmentLength(segment, duration_);
  // Written as a negated comparison, so that a NaN length is refused too.
  if (!(length > 0) || !asset.url) return std::nullopt;
  return AudioPlaybackSegmentClip{asset.id, segment.id, *asset.url, segment.startTime, length, segment.mediaStartTime};
}

std::optional<AudioPlaybackClip> PlaybackPlanIndex::audioPlaybackClip(double time, bool isMuted) const {
  if (audioPieces_.empty()) return std::nullopt;
  return AudioPlaybackClip{.segments = audioPieces_,
                           .volumeBlocks = volumeBlocks_,
                           .timelineTime = time,
                           .isMuted = isMuted,
                           .playbackStartedAt = std::nullopt};
}

std::vector<ShapeClip> visibleShapes(const TimelineProject& timeline, const std::optional<Uuid>& selectedShapeID,
                                     double time) {
  std::vector<ShapeClip> shapes;
  for (const ShapeClip& shape : timeline.shapeClips) {
    // The selected shape is included even at times when it is not visible.
    if ((selectedShapeID && shape.id == *selectedShapeID) || shape.isVisible(time, timeline.duration))
      shapes.push_back(shape);
  }
  // Shapes come out in ascending creation order; the stable sort keeps timeline order where two
  // orders are equal.
  std::stable_sort(shapes.begin(), shapes.end(),
                   [](const ShapeClip& a, const ShapeClip& b) { return a.creationOrder < b.creationOrder; });
  return shapes;
}

}  // namespace vorna
