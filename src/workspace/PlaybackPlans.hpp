#pragma once

// The plans that the preview canvas and the timeline's audio player play the recorded
// timeline from, and the shapes shown at the cursor. Pure functions of the timeline, the
// asset lists and a file locator; the workspace model calls them with its own state and
// keeps the plans' index until the timeline or an asset list changes.
//
// Segment key: a recording segment plays the media recorded under its `sourceSegmentID` when
// it has one (a part split off or moved keeps its origin's media), else under its own `id`;
// an asset without a segment id belongs to no segment. Of the assets that belong to a
// segment only the first in list order is considered.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/PlaybackClip.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/RecordingSegment.hpp"
#include "document/ShapeClip.hpp"
#include "document/TimelineProject.hpp"

namespace vorna {

// What the plans are built from. `locate` gives the location of an existing file named by a
// package-relative path, or none when the path leaves the package or no file is there.
struct PlaybackMedia {
  const TimelineProject& timeline;
  const std::vector<RawRecordingAsset>& rawAssets;
  const std::vector<AudioRecordingAsset>& audioAssets;
  std::function<std::optional<std::filesystem::path>(std::string_view relativePath)> locate;
};

// The id under which a segment's media was recorded.
Uuid segmentMediaKey(const RecordingSegment& segment);

// Whether `time` lies in the segment: from its start up to its end (the timeline's duration
// while open), the end itself only for the last segment of the timeline's list.
bool segmentContains(const TimelineProject& timeline, const RecordingSegment& segment, double time);

// The part of the plans that does not move with the cursor, made once from the timeline and
// the asset lists: each segment's media by its key, each slot's pieces and the audio pieces,
// with the files already located. A playback tick then costs a walk over the segments' times
// and a copy of the pieces. Holds copies only: it stays valid when the model's lists change,
// but describes them as they were.
class PlaybackPlanIndex {
 public:
  explicit PlaybackPlanIndex(const PlaybackMedia& media);

  // What slot `slot` plays with the cursor at `time`: one piece per segment whose first asset
  // of the slot exists as a file and whose length is above 0, in the timeline's order. None
  // within kAutosnapThreshold of the timeline's end (the live preview shows there) or without
  // pieces. The aspect ratio is that of the slot's asset of the segment under the cursor (with
  // no segment there, of its first asset without a segment), else that of the first asset a
  // piece plays.
  std::optional<SourcePlaybackClip> sourcePlaybackClip(SourceID slot, double time) const;
  // The pieces of slot `slot` whatever the cursor's time: those its clips carry.
  const std::vector<SourcePlaybackSegmentClip>& sourcePlaybackPieces(SourceID slot) const { return plan(slot).pieces; }

  // The audio piece of `segment`: the first audio asset recorded under its key, when that
  // exists as a file and the segment's length on the indexed timeline is above 0.
  std::optional<AudioPlaybackSegmentClip> audioPlaybackSegmentClip(const RecordingSegment& segment) const;

  // The timeline's audio: the piece of every segment that has one, the volume blocks, the
  // cursor and the mute switch; none without pieces.
  std::optional<AudioPlaybackClip> audioPlaybackClip(double time, bool isMuted) const;

 private:
  struct LocatedAsset {
    Uuid id;
    std::optional<std::filesystem::path> url;  // none: no file
    std::optional<double> sourceAspectRatio;
  };
  // The first asset of each kind recorded under one segment key.
  struct KeyMedia {
    std::optional<LocatedAsset> source1;
    std::optional<LocatedAsset> source2;
    std::optional<LocatedAsset> audio;
  };
  struct SlotPlan {
    std::vector<SourcePlaybackSegmentClip> pieces;
    std::vector<std::optional<double>> segmentAspects;  // by segment, of the slot's asset of its key
    std::optional<double> unsegmentedAspect;            // of the slot's first asset without a segment
    std::optional<double> playedAspect;                 // of the first asset a piece plays
  };
  struct SegmentSpan {
    double start = 0;
    double end = 0;
  };

  const SlotPlan& plan(SourceID slot) const { return slot == SourceID::source1 ? source1_ : source2_; }
  // The index of the segment under `time`, by `segmentContains`.
  std::optional<std::size_t> segmentAt(double time) const;

  double duration_ = 0;
  std::vector<SegmentSpan> spans_;  // the timeline's segments, in its order
  std::unordered_map<Uuid, KeyMedia> media_;
  SlotPlan source1_;
  SlotPlan source2_;
  std::vector<AudioPlaybackSegmentClip> audioPieces_;
  std::vector<AudioVolumeBlock> volumeBlocks_;
};

// The shapes to draw at `time`: those visible then, and the selected one wherever it lies,
// by `creationOrder` (equal orders keep the list's order).
std::vector<ShapeClip> visibleShapes(const TimelineProject& timeline, const std::optional<Uuid>& selectedShapeID,
                                     double time);

}  // namespace vorna
