#include <unordered_set>

#include "timeline/SegmentMoves.hpp"
#include "workspace/ChunkDrops.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/SegmentOrder.hpp"

// The chunk drag of the workspace model: the chunk list, the drop index and marker, and the
// move itself.

namespace vorna {

std::vector<RecordingSegmentExportUnit> RecordingWorkspaceModel::segmentExportUnits() const {
  return vorna::segmentExportUnits(state_.timeline);
}

std::optional<std::ptrdiff_t> RecordingWorkspaceModel::segmentDropIndex(const UuidSet& draggedIDs,
                                                                        double pointerTime) const {
  return vorna::segmentDropIndex(segmentExportUnits(), draggedIDs, pointerTime, state_.timeline.duration);
}

std::optional<double> RecordingWorkspaceModel::segmentDropMarkerTime(const UuidSet& draggedIDs,
                                                                     std::ptrdiff_t index) const {
  const std::vector<RecordingSegmentExportUnit> units = segmentExportUnits();
  return vorna::segmentDropMarkerTime(unitsStaying(units, draggedIDs), index, state_.timeline.duration);
}

void RecordingWorkspaceModel::moveSegments(const UuidSet& requested, std::ptrdiff_t toUnitIndex) {
  // A copy: the caller may pass the selection itself, which the move replaces.
  const UuidSet ids = requested;
  runTimelineEdit({
      .guard = [&] { return isTimelineEditable() && !isPlaybackPlaying() && !ids.empty() && areSegmentsAdjacent(ids); },
      .compute =
          [&](const TimelineProject& current) {
            return movingSegments(current, std::unordered_set<Uuid>(ids.begin(), ids.end()), toUnitIndex,
                                  state_.projectMetadata.compositionState, Date::now());
          },
      .unchanged = UnchangedTimeline::withdrawn,
      .select =
          [&] {
            const std::vector<Uuid> moved = inTimelineOrder(state_.timeline, ids);
            setSegmentSelection(UuidSet(moved.begin(), moved.end()), state_.selectedSegmentID);
          },
      .reconcile = Reconciliation::atCursor,
      .cursor =
          [this] {
            const std::optional<TimeSpan> moved = selectedSegmentsRange();
            return moved ? moved->start : currentTime();
          },
  });
}

}  // namespace vorna
