#pragma once

// The plans that the preview canvas and the timeline's audio player play the recorded
// timeline from, and the shapes shown at the cursor. Pure functions of the timeline, the
// asset lists and a file locator; the workspace model calls them with its own state.
//
// Segment key: a recording segment plays the media recorded under its `sourceSegmentID` when
// it has one (a part split off or moved keeps its origin's media), else under its own `id`;
// an asset without a segment id belongs to no segment. Of the assets that belong to a
// segment only the first in list order is considered.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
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

// What slot `slot` plays with the cursor at `time`: one piece per segment whose first asset
// of the slot exists as a file and whose length is above 0, in the timeline's order. None
// within kAutosnapThreshold of the timeline's end (the live preview shows there) or without
// pieces. The aspect ratio is that of the slot's asset of the segment under the cursor (with
// no segment there, of its first asset without a segment), else that of the first asset a
// piece plays.
std::optional<SourcePlaybackClip> sourcePlaybackClip(const PlaybackMedia& media, SourceID slot, double time);

// The audio piece of one segment: its first audio asset, when that exists as a file and the
// segment's length is above 0.
std::optional<AudioPlaybackSegmentClip> audioPlaybackSegmentClip(const PlaybackMedia& media,
                                                                 const RecordingSegment& segment);

// The timeline's audio: the piece of every segment that has one, the volume blocks, the
// cursor and the mute switch; none without pieces.
std::optional<AudioPlaybackClip> audioPlaybackClip(const PlaybackMedia& media, double time, bool isMuted);

// The shapes to draw at `time`: those visible then, and the selected one wherever it lies,
// by `creationOrder` (equal orders keep the list's order).
std::vector<ShapeClip> visibleShapes(const TimelineProject& timeline, const std::optional<Uuid>& selectedShapeID,
                                     double time);

}  // namespace vorna
