/*
 * Resolves the stored selection ids against the current timeline, changes the chunk selection, and
 * groups or ungroups the selected chunks. The queries hand the timeline, the selection and, where
 * needed, the playhead time to free functions. Selection changes mostly pass through
 * `setSegmentSelection`, which settles the primary segment and clears any action selection. The
 * group commands describe their edit as steps given to `runTimelineEdit`, and their compute step
 * returns a changed copy of the timeline.
 */
#include <algorithm>

#include "timeline/ActionBlocks.hpp"
#include "workspace/SegmentOrder.hpp"
#include "workspace/WorkspaceEditing.hpp"

// The chunk selection and the group commands of the editing owner.

namespace vorna {

std::optional<TimelineAction> WorkspaceEditing::selectedAction() const {
  if (!state_.selectedActionID) return std::nullopt;
  const auto& actions = timeline().actions;
  const auto found = std::find_if(actions.begin(), actions.end(),
                                  [&](const TimelineAction& action) { return action.id == *state_.selectedActionID; });
  if (found == actions.end()) return std::nullopt;
  return *found;
}

std::optional<TimelineActionBlock> WorkspaceEditing::selectedActionBlock() const {
  if (!state_.selectedActionBlockID) return std::nullopt;
  // The blocks are asked for anew on each call, so a stored id that matches none of them gives no
  // block.
  for (TimelineActionBlock& block : actionBlocks(timeline(), baseComposition())) {
    if (block.id == *state_.selectedActionBlockID) return std::move(block);
  }
  return std::nullopt;
}

std::optional<RecordingSegment> WorkspaceEditing::selectedSegment() const {
  if (!state_.selectedSegmentID) return std::nullopt;
  const auto& segments = timeline().segments;
  const auto found = std::find_if(segments.begin(), segments.end(), [&](const RecordingSegment& segment) {
    return segment.id == *state_.selectedSegmentID;
  });
  if (found == segments.end()) return std::nullopt;
  return *found;
}

std::vector<RecordingSegment> WorkspaceEditing::selectedSegments() const {
  return vorna::selectedSegments(timeline(), state_.selectedSegmentIDs);
}

std::optional<TimeSpan> WorkspaceEditing::selectedSegmentsRange() const {
  return vorna::selectedSegmentsRange(timeline(), state_.selectedSegmentIDs);
}

std::optional<SegmentSplitPoint> WorkspaceEditing::segmentSplitPoint() const {
  return vorna::segmentSplitPoint(timeline(), state_.selectedSegmentIDs, state_.selectedSegmentID,
                                  workspace_.currentTime());
}

std::vector<double> WorkspaceEditing::segmentStartTimes() const { return vorna::segmentStartTimes(timeline()); }

std::optional<RecordingSegment> WorkspaceEditing::segmentAtPlayhead() const {
  return vorna::segmentAtPlayhead(timeline(), workspace_.currentTime());
}

UuidSet WorkspaceEditing::segmentIDsToDrag(const Uuid& segmentID) const {
  return vorna::segmentIDsToDrag(timeline(), state_.selectedSegmentIDs, segmentID);
}

bool WorkspaceEditing::isSelectionAGroup() const {
  return vorna::isSelectionAGroup(timeline(), state_.selectedSegmentIDs);
}

bool WorkspaceEditing::canGroupSelectedSegments() const {
  // A single chunk cannot be grouped, although one known id counts as adjacent.
  return isEditable() && state_.selectedSegmentIDs.size() > 1 && areSegmentsAdjacent(state_.selectedSegmentIDs);
}

bool WorkspaceEditing::canUngroupSelectedSegments() const {
  if (!isEditable()) return false;
  // One selected member is enough: the selection need not cover a whole group, unlike
  // `isSelectionAGroup`, which wants an exact match.
  return std::any_of(timeline().segmentGroups.begin(), timeline().segmentGroups.end(),
                     [&](const RecordingSegmentGroup& group) {
                       return std::any_of(group.segmentIDs.begin(), group.segmentIDs.end(),
                                          [&](const Uuid& id) { return state_.selectedSegmentIDs.contains(id); });
                     });
}

void WorkspaceEditing::selectSegment(const Uuid& segmentID, bool addToSelection) {
  if (workspace_.isExporting()) return;
  const UuidSet target = groupSegmentIDs(segmentID);
  if (!addToSelection) {
    // Selecting exactly what is already selected clears the selection, so a repeated plain
    // selection works as a toggle.
    if (state_.selectedSegmentIDs == target) {
      setSelectedSegmentID(std::nullopt);
      setSelectedSegmentIDs({});
    } else {
      setSegmentSelection(target, segmentID);
    }
    return;
  }

  UuidSet next = state_.selectedSegmentIDs;
  // The target is added or removed as a unit. If only part of it is selected, the missing ids are
  // added; it is removed only when every id is already there.
  const bool holdsTarget =
      !next.empty() && std::all_of(target.begin(), target.end(), [&](const Uuid& id) { return next.contains(id); });
  if (holdsTarget) {
    for (const Uuid& id : target) next.erase(id);
  } else {
    next.insert(target.begin(), target.end());
  }
  // The result must stay one run, on removal too. With A, B, C in order and selected, removing C
  // leaves A, B; removing B would leave A, C, so the selection stays as it was and a status is
  // shown.
  if (next.empty() || areSegmentsAdjacent(next)) {
    setSegmentSelection(std::move(next), segmentID);
  } else {
    workspace_.setAutosaveStatus(selectAdjacentChunksStatus);
  }
}

void WorkspaceEditing::setSegmentSelection(UuidSet ids, std::optional<Uuid> primary) {
  // `primary` may be an id that was just toggled off, as `selectSegment` passes it either way. The
  // first selected segment then takes its place, or none when the set is empty. This has to be
  // worked out before `ids` is moved from below.
  const bool primaryIsSelected = primary && ids.contains(*primary);
  std::optional<Uuid> newPrimary = primaryIsSelected ? primary : firstInTimelineOrder(timeline(), ids);
  setSelectedSegmentIDs(std::move(ids));
  setSelectedSegmentID(newPrimary);
  // Selecting chunks drops the selected action and block, also when the new chunk selection is
  // empty.
  setSelectedActionID(std::nullopt);
  setSelectedActionBlockID(std::nullopt);
}

void WorkspaceEditing::selectSegmentAtPlayhead(bool addToSelection) {
  if (!workspace_.isTimelineEditable()) return;
  if (const std::optional<RecordingSegment> segment = segmentAtPlayhead()) selectSegment(segment->id, addToSelection);
}

void WorkspaceEditing::groupSelectedSegments() {
  runTimelineEdit({
      .guard =
          [this] {
            if (!canGroupSelectedSegments()) {
              workspace_.setAutosaveStatus(selectAdjacentChunksStatus);
              return false;
            }
            // The size test above counts ids, this one counts those that name a segment, so a
            // group is made of at least two real segments. Failing here sets no status.
            return inTimelineOrder(timeline(), state_.selectedSegmentIDs).size() >= 2;
          },
      .compute =
          [this](const TimelineProject& current) {
            // Taken from `current`, so the stored group lists its members in timeline order and
            // leaves out ids that name nothing.
            const std::vector<Uuid> ordered = inTimelineOrder(current, state_.selectedSegmentIDs);
            TimelineProject next = current;
            // Any group sharing a member with the new one goes entirely, so no segment ends up in
            // both. With a group A, B, C and a selection of B, C, the old group is removed and A
            // is left outside the new one.
            std::erase_if(next.segmentGroups, [&](const RecordingSegmentGroup& group) {
              return std::any_of(group.segmentIDs.begin(), group.segmentIDs.end(), [&](const Uuid& id) {
                return std::find(ordered.begin(), ordered.end(), id) != ordered.end();
              });
            });
            next.segmentGroups.push_back({Uuid::random(), ordered});
            next.updatedAt = Date::now();
            return next;
          },
      .select =
          [this] {
            const std::vector<Uuid> ordered = inTimelineOrder(timeline(), state_.selectedSegmentIDs);
            // `front` needs a non-empty list. The guard asked for two matching ids and the compute
            // step leaves the segments alone, so they are still found.
            setSegmentSelection(UuidSet(ordered.begin(), ordered.end()), ordered.front());
          },
  });
}

void WorkspaceEditing::ungroupSelectedSegments() {
  runTimelineEdit({
      .guard = [this] { return canUngroupSelectedSegments(); },
      .compute =
          [this](const TimelineProject& current) {
            TimelineProject next = current;
            // A group goes as a whole even if just one of its members is selected; the segments
            // themselves are not touched.
            std::erase_if(next.segmentGroups, [&](const RecordingSegmentGroup& group) {
              return std::any_of(group.segmentIDs.begin(), group.segmentIDs.end(),
                                 [&](const Uuid& id) { return state_.selectedSegmentIDs.contains(id); });
            });
            next.updatedAt = Date::now();
            return next;
          },
      .reconcile = Reconciliation::atCurrentTime,
  });
}

}  // namespace vorna
