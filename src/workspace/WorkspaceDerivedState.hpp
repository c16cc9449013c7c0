#pragma once

// The read-only values that the workspace derives from its state, shared by recording,
// direction, playback, editing and the views. Pure functions of their arguments.

#include <optional>
#include <vector>

#include "document/CompositionState.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/RecordingState.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna {

// Times within this distance of the timeline's end count as at the end; also the snapping
// distance of the editing commands. Seconds.
inline constexpr double kAutosnapThreshold = 0.12;

// A closed range of seconds, lower <= upper.
struct TimeRange {
  double lower = 0;
  double upper = 0;

  friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// The cursor of every editing operation: `playbackTime` when paused or in playback, the
// recording clock `elapsedTime` otherwise.
// `playbackTime`: the cursor (kept by the playback owner).
double currentTime(const WorkspaceModelState& state, double playbackTime);
double currentTime(const WorkspaceState& state);

// Whether a take is under way: recording, or counting down to it.
bool isCaptureActive(RecordingState state);

// Whether the timeline holds nothing: no duration, no action and no segment.
bool isTimelineEmpty(const TimelineProject& timeline);

// How many of `assets` belong to the segment `segmentID`; 0 without an id (assets without a
// segment never count).
int countRawAssets(const std::optional<Uuid>& segmentID, const std::vector<RawRecordingAsset>& assets);

// The guard of every timeline edit: paused or in playback, with no export running and no take
// being prepared. A take that is being prepared keeps the state it found while it opens its
// segment and waits for the recorders; an edit accepted then could change or remove the
// segment being recorded and orphan its media.
// `isExporting`: whether an export runs (kept by the export owner).
bool isTimelineEditable(const WorkspaceModelState& state, bool isExporting);
bool isTimelineEditable(const WorkspaceState& state);

// Whether the cursor stands at the timeline's end (within kAutosnapThreshold) while the
// timeline can be edited and nothing plays.
// `playback`: the cursor and the play switch (kept by the playback owner).
bool isCursorAtTimelineEnd(const WorkspaceModelState& state, const WorkspacePlaybackState& playback, bool isExporting);
bool isCursorAtTimelineEnd(const WorkspaceState& state);

// The In/Out range from the smaller to the larger point; none unless both are set.
std::optional<TimeRange> editRange(const std::optional<double>& start, const std::optional<double>& end);

// The composition that the timeline's actions give at `time`, applied onto the default
// composition (not the project header's).
CompositionState timelineCompositionAt(const TimelineProject& timeline, double time);

}  // namespace vorna
