/*
 * Brings selections, segment groups and clocks back in line with a timeline that has just been
 * stored. Selections are settled first, then the groups are normalised, and the clocks come last,
 * held within the duration the workspace then reports. Edits and undo or redo run this before they
 * save, so what is saved has already been reconciled. The last three methods only apply library
 * functions to the open timeline.
 */
#include <algorithm>

#include "timeline/ActionBlocks.hpp"
#include "timeline/SegmentGroups.hpp"
#include "workspace/SegmentOrder.hpp"
#include "workspace/WorkspaceEditing.hpp"

namespace vorna {
namespace {

template <class Items>
bool holdsID(const Items& items, const Uuid& id) {
  return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
}

}  // namespace

void WorkspaceEditing::reconcileAfterTimelineChange(double cursor) {
  const TimelineProject& timeline = workspace_.timeline();

  // Selections that name nothing any more.
  if (state_.selectedActionID && !holdsID(timeline.actions, *state_.selectedActionID))
    setSelectedActionID(std::nullopt);
  if (state_.selectedActionBlockID) {
    // Blocks are built only while one is selected: that is the expensive lookup.
    const std::vector<TimelineActionBlock> blocks = actionBlocks(timeline, baseComposition());
    if (!std::any_of(blocks.begin(), blocks.end(),
                     [&](const TimelineActionBlock& block) { return block.id == *state_.selectedActionBlockID; }))
      setSelectedActionBlockID(std::nullopt);
  }
  if (state_.selectedShapeID && !holdsID(timeline.shapeClips, *state_.selectedShapeID))
    setSelectedShapeID(std::nullopt);
  if (state_.selectedSegmentID && !holdsID(timeline.segments, *state_.selectedSegmentID))
    setSelectedSegmentID(std::nullopt);

  // Keeps the surviving part of a multiple selection: with A, B and C selected and B deleted, A
  // and C stay selected.
  UuidSet existing;
  for (const Uuid& id : state_.selectedSegmentIDs) {
    if (holdsID(timeline.segments, id)) existing.insert(id);
  }
  setSelectedSegmentIDs(std::move(existing));
  // A primary alone gets its group, read from the groups as stored, before they are
  // normalised below.
  if (state_.selectedSegmentID && state_.selectedSegmentIDs.empty())
    setSelectedSegmentIDs(vorna::groupSegmentIDs(timeline, *state_.selectedSegmentID));
  // The reverse case: the primary was deleted while others of its set survive, so the earliest
  // survivor becomes the primary.
  if (!state_.selectedSegmentID && !state_.selectedSegmentIDs.empty())
    setSelectedSegmentID(firstInTimelineOrder(timeline, state_.selectedSegmentIDs));

  workspace_.changeTimeline(
      [](TimelineProject& stored) { stored.segmentGroups = vorna::normalizedSegmentGroups(stored); });

  // Read again from the workspace, because the groups have been stored since `timeline` was bound.
  const double duration = workspace_.timeline().duration;
  workspace_.setElapsedTime(std::min(workspace_.elapsedTime(), duration));
  workspace_.setPlaybackTime(std::min(workspace_.playbackTime(), duration));
  // With a duration of 12, a cursor of 15 becomes 12 and one of -1 becomes 0. The comparison also
  // turns NaN into 0, which `std::max(cursor, 0.0)` would let through.
  const double cursorInTimeline = std::min(cursor > 0 ? cursor : 0.0, duration);
  // Paused, the elapsed time is set to the whole duration, so it also grows with a longer
  // timeline; in playback it is only capped. In other states the cursor is not applied.
  if (workspace_.recordingState() == RecordingState::paused) {
    workspace_.setElapsedTime(duration);
    workspace_.setPlaybackTime(cursorInTimeline);
    workspace_.applyTimelineComposition(workspace_.playbackTime());
  } else if (workspace_.recordingState() == RecordingState::playback) {
    workspace_.setPlaybackTime(cursorInTimeline);
    workspace_.applyTimelineComposition(workspace_.playbackTime());
  }
}

// The `vorna::` is needed here and in the two methods below: unqualified, the name would find the
// member itself.
std::vector<RecordingSegmentGroup> WorkspaceEditing::normalizedSegmentGroups() const {
  return vorna::normalizedSegmentGroups(timeline());
}

bool WorkspaceEditing::areSegmentsAdjacent(const UuidSet& ids) const {
  return vorna::areSegmentsAdjacent(timeline(), ids);
}

UuidSet WorkspaceEditing::groupSegmentIDs(const Uuid& segmentID) const {
  return vorna::groupSegmentIDs(timeline(), segmentID);
}

}  // namespace vorna
