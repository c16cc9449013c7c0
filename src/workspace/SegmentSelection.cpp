#include <algorithm>

#include "timeline/ActionBlocks.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/SegmentOrder.hpp"

// The chunk selection and the group commands of the workspace model.

namespace vorna {

std::optional<TimelineAction> RecordingWorkspaceModel::selectedAction() const {
  if (!state_.selectedActionID) return std::nullopt;
  const auto& actions = state_.timeline.actions;
  const auto found = std::find_if(actions.begin(), actions.end(),
                                  [&](const TimelineAction& action) { return action.id == *state_.selectedActionID; });
  if (found == actions.end()) return std::nullopt;
  return *found;
}

std::optional<TimelineActionBlock> RecordingWorkspaceModel::selectedActionBlock() const {
  if (!state_.selectedActionBlockID) return std::nullopt;
  for (TimelineActionBlock& block : actionBlocks(state_.timeline, state_.projectMetadata.compositionState)) {
    if (block.id == *state_.selectedActionBlockID) return std::move(block);
  }
  return std::nullopt;
}

std::optional<RecordingSegment> RecordingWorkspaceModel::selectedSegment() const {
  if (!state_.selectedSegmentID) return std::nullopt;
  const auto& segments = state_.timeline.segments;
  const auto found = std::find_if(segments.begin(), segments.end(), [&](const RecordingSegment& segment) {
    return segment.id == *state_.selectedSegmentID;
  });
  if (found == segments.end()) return std::nullopt;
  return *found;
}

std::vector<RecordingSegment> RecordingWorkspaceModel::selectedSegments() const {
  return vorna::selectedSegments(state_.timeline, state_.selectedSegmentIDs);
}

std::optional<TimeSpan> RecordingWorkspaceModel::selectedSegmentsRange() const {
  return vorna::selectedSegmentsRange(state_.timeline, state_.selectedSegmentIDs);
}

std::optional<SegmentSplitPoint> RecordingWorkspaceModel::segmentSplitPoint() const {
  return vorna::segmentSplitPoint(state_.timeline, state_.selectedSegmentIDs, state_.selectedSegmentID, currentTime());
}

std::vector<double> RecordingWorkspaceModel::segmentStartTimes() const {
  return vorna::segmentStartTimes(state_.timeline);
}

std::optional<RecordingSegment> RecordingWorkspaceModel::segmentAtPlayhead() const {
  return vorna::segmentAtPlayhead(state_.timeline, currentTime());
}

UuidSet RecordingWorkspaceModel::segmentIDsToDrag(const Uuid& segmentID) const {
  return vorna::segmentIDsToDrag(state_.timeline, state_.selectedSegmentIDs, segmentID);
}

bool RecordingWorkspaceModel::isSelectionAGroup() const {
  return vorna::isSelectionAGroup(state_.timeline, state_.selectedSegmentIDs);
}

bool RecordingWorkspaceModel::canGroupSelectedSegments() const {
  return isTimelineEditable() && !isPlaybackPlaying() && state_.selectedSegmentIDs.size() > 1 &&
         areSegmentsAdjacent(state_.selectedSegmentIDs);
}

bool RecordingWorkspaceModel::canUngroupSelectedSegments() const {
  if (!isTimelineEditable() || isPlaybackPlaying()) return false;
  return std::any_of(state_.timeline.segmentGroups.begin(), state_.timeline.segmentGroups.end(),
                     [&](const RecordingSegmentGroup& group) {
                       return std::any_of(group.segmentIDs.begin(), group.segmentIDs.end(),
                                          [&](const Uuid& id) { return state_.selectedSegmentIDs.contains(id); });
                     });
}

void RecordingWorkspaceModel::selectSegment(const Uuid& segmentID, bool addToSelection) {
  if (isExporting()) return;
  const UuidSet target = groupSegmentIDs(segmentID);
  if (!addToSelection) {
    if (state_.selectedSegmentIDs == target) {
      setSelectedSegmentID(std::nullopt);
      setSelectedSegmentIDs({});
    } else {
      setSegmentSelection(target, segmentID);
    }
    return;
  }

  UuidSet next = state_.selectedSegmentIDs;
  const bool holdsTarget =
      !next.empty() && std::all_of(target.begin(), target.end(), [&](const Uuid& id) { return next.contains(id); });
  if (holdsTarget) {
    for (const Uuid& id : target) next.erase(id);
  } else {
    next.insert(target.begin(), target.end());
  }
  if (next.empty() || areSegmentsAdjacent(next)) {
    setSegmentSelection(std::move(next), segmentID);
  } else {
    setAutosaveStatus(selectAdjacentChunksStatus);
  }
}

void RecordingWorkspaceModel::setSegmentSelection(UuidSet ids, std::optional<Uuid> primary) {
  const bool primaryIsSelected = primary && ids.contains(*primary);
  std::optional<Uuid> newPrimary = primaryIsSelected ? primary : firstInTimelineOrder(state_.timeline, ids);
  setSelectedSegmentIDs(std::move(ids));
  setSelectedSegmentID(newPrimary);
  setSelectedActionID(std::nullopt);
  setSelectedActionBlockID(std::nullopt);
}

void RecordingWorkspaceModel::selectSegmentAtPlayhead(bool addToSelection) {
  if (!isTimelineEditable()) return;
  if (const std::optional<RecordingSegment> segment = segmentAtPlayhead()) selectSegment(segment->id, addToSelection);
}

void RecordingWorkspaceModel::groupSelectedSegments() {
  runTimelineEdit({
      .guard =
          [this] {
            if (!canGroupSelectedSegments()) {
              setAutosaveStatus(selectAdjacentChunksStatus);
              return false;
            }
            return inTimelineOrder(state_.timeline, state_.selectedSegmentIDs).size() >= 2;
          },
      .compute =
          [this](const TimelineProject& current) {
            const std::vector<Uuid> ordered = inTimelineOrder(current, state_.selectedSegmentIDs);
            TimelineProject next = current;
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
            const std::vector<Uuid> ordered = inTimelineOrder(state_.timeline, state_.selectedSegmentIDs);
            setSegmentSelection(UuidSet(ordered.begin(), ordered.end()), ordered.front());
          },
  });
}

void RecordingWorkspaceModel::ungroupSelectedSegments() {
  runTimelineEdit({
      .guard = [this] { return canUngroupSelectedSegments(); },
      .compute =
          [this](const TimelineProject& current) {
            TimelineProject next = current;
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
