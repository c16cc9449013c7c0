/*
 * Marks, clears and cuts stretches of the recording, and moves the cursor by frames or chunk
 * starts. Marks and trims pass their time through snappedTime, so that they land on nearby
 * landmarks. The trims only work out a start and an end and leave the change to cutRange; cutRange
 * and the split hand callbacks to runTimelineEdit, with the edit's time as the new cursor. Changes
 * to the marks call autosave directly, while frame steps and jumps end in a playback seek.
 */
#include <algorithm>
#include <cmath>

#include "timeline/RippleDelete.hpp"
#include "timeline/SegmentSplit.hpp"
#include "timeline/TimeTolerance.hpp"
#include "workspace/EditTimes.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// The In/Out range, the cuts, trims and split of the recording, and the cursor's frame steps
// and chunk-start jumps.

namespace vorna {

// One end is enough, so a half-marked range can be cleared too.
bool RecordingWorkspaceModel::canClearEditRange() const {
  return isTimelineEditable() && !isPlaybackPlaying() && (state_.editRangeStart || state_.editRangeEnd);
}

std::vector<double> RecordingWorkspaceModel::snapTimes() const { return editSnapTimes(state_.timeline); }

double RecordingWorkspaceModel::snappedTime(double time) const { return snappedEditTime(state_.timeline, time); }

void RecordingWorkspaceModel::setEditRangeStartAtCursor() {
  if (!isTimelineEditable() || isPlaybackPlaying()) return;
  const double t = snappedTime(currentTime());
  setRangeEditDestinationOverlay(std::nullopt);
  // This must be read before the setters change the state. With only Out at 8, setting In at 5
  // keeps that Out; with 2 to 8 already marked, In at 5 starts a new range and drops the Out.
  const bool completesRange = !state_.editRangeStart && state_.editRangeEnd;
  setEditRangeStart(t);
  if (!completesRange) setEditRangeEnd(std::nullopt);
  autosave(isCaptureActive());
}

void RecordingWorkspaceModel::setEditRangeEndAtCursor() {
  if (!isTimelineEditable() || isPlaybackPlaying()) return;
  const double t = snappedTime(currentTime());
  setRangeEditDestinationOverlay(std::nullopt);
  // The mirror case: a lone In is kept, while a complete range gives up its In.
  const bool completesRange = !state_.editRangeEnd && state_.editRangeStart;
  setEditRangeEnd(t);
  if (!completesRange) setEditRangeStart(std::nullopt);
  autosave(isCaptureActive());
}

void RecordingWorkspaceModel::completeEditRange(double time) {
  if (!isTimelineEditable() || isPlaybackPlaying() || !std::isfinite(time)) return;
  const double s = snappedTime(time);
  setRangeEditDestinationOverlay(std::nullopt);
  // Only a missing end is filled. With both ends set, or neither, no end moves, yet the overlay is
  // cleared and autosave still runs.
  if (state_.editRangeStart && !state_.editRangeEnd) {
    setEditRangeEnd(s);
  } else if (state_.editRangeEnd && !state_.editRangeStart) {
    setEditRangeStart(s);
  }
  autosave(isCaptureActive());
}

void RecordingWorkspaceModel::clearEditRange() {
  if (!canClearEditRange()) return;
  setEditRangeStart(std::nullopt);
  setEditRangeEnd(std::nullopt);
  setRangeEditDestinationOverlay(std::nullopt);
  autosave(isCaptureActive());
}

void RecordingWorkspaceModel::clearSelectionOrRange() {
  if (!isTimelineEditable() || isPlaybackPlaying()) return;
  // Range and selection are cleared independently; the flag lets one autosave serve both, and
  // skips it when there was nothing to clear.
  bool cleared = false;
  if (state_.editRangeStart || state_.editRangeEnd) {
    setEditRangeStart(std::nullopt);
    setEditRangeEnd(std::nullopt);
    setRangeEditDestinationOverlay(std::nullopt);
    cleared = true;
  }
  if (state_.selectedActionID || state_.selectedActionBlockID || state_.selectedShapeID || state_.selectedSegmentID ||
      !state_.selectedSegmentIDs.empty()) {
    setSelectedActionID(std::nullopt);
    setSelectedActionBlockID(std::nullopt);
    setSelectedShapeID(std::nullopt);
    setSelectedSegmentID(std::nullopt);
    setSelectedSegmentIDs({});
    cleared = true;
  }
  if (cleared) autosave(isCaptureActive());
}

void RecordingWorkspaceModel::cutRange(double start, double end) {
  // Tested before the clamping, which would let a NaN through: comparisons with NaN are false, so
  // std::max and std::min return it.
  if (!std::isfinite(start) || !std::isfinite(end)) return;
  const double duration = state_.timeline.duration;
  // With a duration of 10, a cut from 8 to 12 becomes 8 to 10. A cut wholly past the end shrinks
  // to 10 to 10, which leaves the guard's span test to judge it.
  const double s = std::min(std::max(start, 0.0), duration);
  const double e = std::min(std::max(end, 0.0), duration);
  runTimelineEdit({
      .guard = [&] { return isTimelineEditable() && !isPlaybackPlaying() && lastsMinimumSpan(s, e); },
      .compute =
          [&](const TimelineProject& current) {
            stopPlayback();
            return rippleDelete(current, s, e, state_.projectMetadata.compositionState, Date::now());
          },
      .select =
          [this] {
            // The marks hold times of the timeline before the cut, so they are not carried over.
            setEditRangeStart(std::nullopt);
            setEditRangeEnd(std::nullopt);
            setRangeEditDestinationOverlay(std::nullopt);
          },
      .reconcile = Reconciliation::atCursor,
      .cursor = [s] { return s; },
  });
}

void RecordingWorkspaceModel::trimTimelineEnd() {
  if (!isTimelineEditable() || isPlaybackPlaying()) return;
  cutRange(snappedTime(currentTime()), state_.timeline.duration);
}

void RecordingWorkspaceModel::trimSelectedSegmentsLeft() {
  if (!isTimelineEditable() || isPlaybackPlaying()) return;
  const std::optional<TimeSpan> range = selectedSegmentsRange();
  if (!range) return;
  const double t = snappedTime(currentTime());
  // The cursor must lie strictly inside, so one that snaps onto an edge cuts nothing. With 4 to 9
  // selected and the cursor at 6, this removes 4 to 6 and the right trim removes 6 to 9.
  if (range->start < t && t < range->end) cutRange(range->start, t);
}

void RecordingWorkspaceModel::trimSelectedSegmentsRight() {
  if (!isTimelineEditable() || isPlaybackPlaying()) return;
  const std::optional<TimeSpan> range = selectedSegmentsRange();
  if (!range) return;
  const double t = snappedTime(currentTime());
  if (range->start < t && t < range->end) cutRange(t, range->end);
}

void RecordingWorkspaceModel::splitSelectedSegment() {
  if (!isTimelineEditable() || isPlaybackPlaying()) return;
  const std::optional<SegmentSplitPoint> point = segmentSplitPoint();
  if (!point) return;
  const Uuid id = point->segment.id;
  const double time = point->time;
  // No guard is passed, because the checks above had to come first to find the split point.
  runTimelineEdit({
      .compute =
          [&](const TimelineProject& current) {
            stopPlayback();
            return splitSegment(current, id, time, state_.projectMetadata.compositionState, Date::now());
          },
      .select =
          [&] {
            // Narrows a multiple selection to the id of the segment that was split.
            setSelectedSegmentIDs({id});
            setSelectedSegmentID(id);
          },
      .reconcile = Reconciliation::atCursor,
      .cursor = [time] { return time; },
  });
}

void RecordingWorkspaceModel::stepFrames(int count) {
  if (!isTimelineEditable()) return;
  const double frame = frameDuration(state_.projectMetadata.exportSettings.framesPerSecond);
  // A negative count steps back: at 25 frames a second, -2 from 1.0 asks for 0.92.
  playback_.seek(playback_.playbackTime() + count * frame);
}

void RecordingWorkspaceModel::jumpToNextSegmentStart() {
  if (!isTimelineEditable()) return;
  const double frame = frameDuration(state_.projectMetadata.exportSettings.framesPerSecond);
  playback_.seek(
      nextSegmentStartTarget(segmentStartTimes(), playback_.playbackTime(), frame, state_.timeline.duration));
}

void RecordingWorkspaceModel::jumpToPreviousSegmentStart() {
  if (!isTimelineEditable()) return;
  const double frame = frameDuration(state_.projectMetadata.exportSettings.framesPerSecond);
  playback_.seek(previousSegmentStartTarget(segmentStartTimes(), playback_.playbackTime(), frame));
}

}  // namespace vorna
