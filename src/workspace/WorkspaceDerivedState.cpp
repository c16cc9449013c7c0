/*
 * Computes answers that follow from the workspace's state, so that none of them has to be stored
 * and kept in step. Where a function has two forms, the one taking the whole `WorkspaceState` only
 * hands its parts to the other, so each rule is changed in one place.
 */
#include "workspace/WorkspaceDerivedState.hpp"

#include <algorithm>
#include <cmath>

#include "document/SortedTimelineActions.hpp"

namespace vorna {

// Paused with the cursor at 12 in a timeline of 30, this gives 12; while recording it gives the
// elapsed time.
double currentTime(const WorkspaceModelState& state, double playbackTime) {
  const bool atCursor =
      state.recordingState == RecordingState::paused || state.recordingState == RecordingState::playback;
  return atCursor ? playbackTime : state.elapsedTime;
}

double currentTime(const WorkspaceState& state) { return currentTime(state, state.playbackTime); }

bool isCaptureActive(RecordingState state) {
  return state == RecordingState::recording || state == RecordingState::countdown;
}

bool isTimelineEmpty(const TimelineProject& timeline) {
  return timeline.duration <= 0 && timeline.actions.empty() && timeline.segments.empty();
}

// Without a segment the answer is 0, not the number of assets that lack a segment too.
int countRawAssets(const std::optional<Uuid>& segmentID, const std::vector<RawRecordingAsset>& assets) {
  if (!segmentID) return 0;
  return static_cast<int>(std::count_if(assets.begin(), assets.end(), [&](const RawRecordingAsset& asset) {
    return asset.segmentID && *asset.segmentID == *segmentID;
  }));
}

// Running playback does not make this false: a caller that needs it stopped must check
// `isPlaybackPlaying` too, as `isCursorAtTimelineEnd` does.
bool isTimelineEditable(const WorkspaceModelState& state, bool isExporting) {
  if (isExporting || state.isPreparingRecording) return false;
  return state.recordingState == RecordingState::paused || state.recordingState == RecordingState::playback;
}

bool isTimelineEditable(const WorkspaceState& state) { return isTimelineEditable(state, state.isExporting); }

bool isCursorAtTimelineEnd(const WorkspaceModelState& state, const WorkspacePlaybackState& playback, bool isExporting) {
  return isTimelineEditable(state, isExporting) && !playback.isPlaybackPlaying &&
         std::fabs(playback.playbackTime - state.timeline.duration) <= kAutosnapThreshold;
}

bool isCursorAtTimelineEnd(const WorkspaceState& state) {
  return isCursorAtTimelineEnd(state, state, state.isExporting);
}

// The points may be set in either order: 8 and 3 give the range 3 to 8. Equal points give a range
// of zero length, not none.
std::optional<TimeRange> editRange(const std::optional<double>& start, const std::optional<double>& end) {
  if (!start || !end) return std::nullopt;
  return TimeRange{std::min(*start, *end), std::max(*start, *end)};
}

// Starts from the default composition and builds the sorted actions anew on each call, which
// counts when asking for many times in a row.
CompositionState timelineCompositionAt(const TimelineProject& timeline, double time) {
  return SortedTimelineActions(timeline.actions).compositionUpTo(time, CompositionState::defaultState());
}

}  // namespace vorna
