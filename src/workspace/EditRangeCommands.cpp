#include <algorithm>
#include <cmath>

#include "timeline/RippleDelete.hpp"
#include "timeline/SegmentSplit.hpp"
#include "timeline/TimeTolerance.hpp"
#include "workspace/EditTimes.hpp"
#include "workspace/WorkspaceEditing.hpp"

// The In/Out range, the cuts, trims and split of the recording, and the cursor's frame steps
// and chunk-start jumps.

namespace vorna {

bool WorkspaceEditing::canClearEditRange() const {
  return isEditable() && (state_.editRangeStart || state_.editRangeEnd);
}

std::vector<double> WorkspaceEditing::snapTimes() const { return editSnapTimes(timeline()); }

double WorkspaceEditing::snappedTime(double time) const { return snappedEditTime(timeline(), time); }

void WorkspaceEditing::setEditRangeStartAtCursor() {
  if (!isEditable()) return;
  const double t = snappedTime(workspace_.currentTime());
  setRangeEditDestinationOverlay(std::nullopt);
  const bool completesRange = !state_.editRangeStart && state_.editRangeEnd;
  setEditRangeStart(t);
  if (!completesRange) setEditRangeEnd(std::nullopt);
  save();
}

void WorkspaceEditing::setEditRangeEndAtCursor() {
  if (!isEditable()) return;
  const double t = snappedTime(workspace_.currentTime());
  setRangeEditDestinationOverlay(std::nullopt);
  const bool completesRange = !state_.editRangeEnd && state_.editRangeStart;
  setEditRangeEnd(t);
  if (!completesRange) setEditRangeStart(std::nullopt);
  save();
}

void WorkspaceEditing::completeEditRange(double time) {
  if (!isEditable() || !std::isfinite(time)) return;
  const double s = snappedTime(time);
  setRangeEditDestinationOverlay(std::nullopt);
  if (state_.editRangeStart && !state_.editRangeEnd) {
    setEditRangeEnd(s);
  } else if (state_.editRangeEnd && !state_.editRangeStart) {
    setEditRangeStart(s);
  }
  save();
}

void WorkspaceEditing::clearEditRange() {
  if (!canClearEditRange()) return;
  setEditRangeStart(std::nullopt);
  setEditRangeEnd(std::nullopt);
  setRangeEditDestinationOverlay(std::nullopt);
  save();
}

void WorkspaceEditing::clearSelectionOrRange() {
  if (!isEditable()) return;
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
  if (cleared) save();
}

void WorkspaceEditing::cutRange(double start, double end) {
  if (!std::isfinite(start) || !std::isfinite(end)) return;
  const double duration = timeline().duration;
  const double s = std::min(std::max(start, 0.0), duration);
  const double e = std::min(std::max(end, 0.0), duration);
  runTimelineEdit({
      .guard = [&] { return isEditable() && lastsMinimumSpan(s, e); },
      .compute =
          [&](const TimelineProject& current) {
            workspace_.stopPlayback();
            return rippleDelete(current, s, e, baseComposition(), Date::now());
          },
      .select =
          [this] {
            setEditRangeStart(std::nullopt);
            setEditRangeEnd(std::nullopt);
            setRangeEditDestinationOverlay(std::nullopt);
          },
      .reconcile = Reconciliation::atCursor,
      .cursor = [s] { return s; },
  });
}

void WorkspaceEditing::trimTimelineEnd() {
  if (!isEditable()) return;
  cutRange(snappedTime(workspace_.currentTime()), timeline().duration);
}

void WorkspaceEditing::trimSelectedSegmentsLeft() {
  if (!isEditable()) return;
  const std::optional<TimeSpan> range = selectedSegmentsRange();
  if (!range) return;
  const double t = snappedTime(workspace_.currentTime());
  if (range->start < t && t < range->end) cutRange(range->start, t);
}

void WorkspaceEditing::trimSelectedSegmentsRight() {
  if (!isEditable()) return;
  const std::optional<TimeSpan> range = selectedSegmentsRange();
  if (!range) return;
  const double t = snappedTime(workspace_.currentTime());
  if (range->start < t && t < range->end) cutRange(t, range->end);
}

void WorkspaceEditing::splitSelectedSegment() {
  if (!isEditable()) return;
  const std::optional<SegmentSplitPoint> point = segmentSplitPoint();
  if (!point) return;
  const Uuid id = point->segment.id;
  const double time = point->time;
  runTimelineEdit({
      .compute =
          [&](const TimelineProject& current) {
            workspace_.stopPlayback();
            return splitSegment(current, id, time, baseComposition(), Date::now());
          },
      .select =
          [&] {
            setSelectedSegmentIDs({id});
            setSelectedSegmentID(id);
          },
      .reconcile = Reconciliation::atCursor,
      .cursor = [time] { return time; },
  });
}

void WorkspaceEditing::stepFrames(int count) {
  if (!workspace_.isTimelineEditable()) return;
  const double frame = frameDuration(workspace_.projectMetadata().exportSettings.framesPerSecond);
  workspace_.seek(workspace_.playbackTime() + count * frame);
}

void WorkspaceEditing::jumpToNextSegmentStart() {
  if (!workspace_.isTimelineEditable()) return;
  const double frame = frameDuration(workspace_.projectMetadata().exportSettings.framesPerSecond);
  workspace_.seek(nextSegmentStartTarget(segmentStartTimes(), workspace_.playbackTime(), frame, timeline().duration));
}

void WorkspaceEditing::jumpToPreviousSegmentStart() {
  if (!workspace_.isTimelineEditable()) return;
  const double frame = frameDuration(workspace_.projectMetadata().exportSettings.framesPerSecond);
  workspace_.seek(previousSegmentStartTarget(segmentStartTimes(), workspace_.playbackTime(), frame));
}

}  // namespace vorna
