/*
 * Connects the chunk drag to the current timeline. The drop index and the marker are computed from
 * a freshly built chunk list on each call, and the index found is counted among the staying
 * chunks. The move itself goes through runTimelineEdit as a set of callbacks that check, compute,
 * reselect and place the cursor.
 */
#include <unordered_set>

#include "timeline/SegmentMoves.hpp"
#include "workspace/ChunkDrops.hpp"
#include "workspace/SegmentOrder.hpp"
#include "workspace/WorkspaceEditing.hpp"

// The chunk drag of the editing owner: the chunk list, the drop index and marker, and the
// move itself.

namespace vorna {

std::vector<RecordingSegmentExportUnit> WorkspaceEditing::segmentExportUnits() const {
  return vorna::segmentExportUnits(timeline());
}

std::optional<std::ptrdiff_t> WorkspaceEditing::segmentDropIndex(const UuidSet& draggedIDs, double pointerTime) const {
  return vorna::segmentDropIndex(segmentExportUnits(), draggedIDs, pointerTime, timeline().duration);
}

std::optional<double> WorkspaceEditing::segmentDropMarkerTime(const UuidSet& draggedIDs, std::ptrdiff_t index) const {
  // The staying list points into `units`, which must live until the marker time is computed.
  const std::vector<RecordingSegmentExportUnit> units = segmentExportUnits();
  return vorna::segmentDropMarkerTime(unitsStaying(units, draggedIDs), index, timeline().duration);
}

void WorkspaceEditing::moveSegments(const UuidSet& requested, std::ptrdiff_t toUnitIndex) {
  // A copy: the caller may pass the selection itself, which the move replaces.
  const UuidSet ids = requested;
  runTimelineEdit({
      .guard = [&] { return isEditable() && !ids.empty() && areSegmentsAdjacent(ids); },
      .compute =
          [&](const TimelineProject& current) {
            return movingSegments(current, std::unordered_set<Uuid>(ids.begin(), ids.end()), toUnitIndex,
                                  baseComposition(), Date::now());
          },
      .unchanged = UnchangedTimeline::withdrawn,
      .select =
          [&] {
            // The ids are looked up again in the timeline, and the primary selected segment is
            // passed on as it was.
            const std::vector<Uuid> moved = inTimelineOrder(timeline(), ids);
            setSegmentSelection(UuidSet(moved.begin(), moved.end()), state_.selectedSegmentID);
          },
      .reconcile = Reconciliation::atCursor,
      .cursor =
          [this] {
            // This reads the selection, so it depends on `select` having run first; without a
            // range the cursor keeps its present time.
            const std::optional<TimeSpan> moved = selectedSegmentsRange();
            return moved ? moved->start : workspace_.currentTime();
          },
  });
}

}  // namespace vorna
