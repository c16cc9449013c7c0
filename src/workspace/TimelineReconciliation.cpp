#include <algorithm>

#include "timeline/ActionBlocks.hpp"
#include "timeline/SegmentGroups.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/SegmentOrder.hpp"

namespace vorna {
namespace {

template <class Items>
bool holdsID(const Items& items, const Uuid& id) {
  return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
}

}  // namespace

void RecordingWorkspaceModel::reconcileAfterTimelineChange(double cursor) {
  const TimelineProject& timeline = state_.timeline;

  // Selections that name nothing any more.
  if (state_.selectedActionID && !holdsID(timeline.actions, *state_.selectedActionID))
    setSelectedActionID(std::nullopt);
  if (state_.selectedActionBlockID) {
    // Blocks are built only while one is selected: that is the expensive lookup.
    const std::vector<TimelineActionBlock> blocks = actionBlocks(timeline, state_.projectMetadata.compositionState);
    if (!std::any_of(blocks.begin(), blocks.end(),
                     [&](const TimelineActionBlock& block) { return block.id == *state_.selectedActionBlockID; }))
      setSelectedActionBlockID(std::nullopt);
  }
  if (state_.selectedShapeID && !holdsID(timeline.shapeClips, *state_.selectedShapeID))
    setSelectedShapeID(std::nullopt);
  if (state_.selectedSegmentID && !holdsID(timeline.segments, *state_.selectedSegmentID))
    setSelectedSegmentID(std::nullopt);

  UuidSet existing;
  for (const Uuid& id : state_.selectedSegmentIDs) {
    if (holdsID(timeline.segments, id)) existing.insert(id);
  }
  setSelectedSegmentIDs(std::move(existing));
  // A primary alone gets its group, read from the groups as stored, before they are
  // normalised below.
  if (state_.selectedSegmentID && state_.selectedSegmentIDs.empty())
    setSelectedSegmentIDs(vorna::groupSegmentIDs(timeline, *state_.selectedSegmentID));
  if (!state_.selectedSegmentID && !state_.selectedSegmentIDs.empty())
    setSelectedSegmentID(firstInTimelineOrder(timeline, state_.selectedSegmentIDs));

  mutate(
      state_.timeline, [](TimelineProject& stored) { stored.segmentGroups = vorna::normalizedSegmentGroups(stored); },
      &RecordingWorkspaceModel::timelineChanged);

  const double duration = state_.timeline.duration;
  setElapsedTime(std::min(state_.elapsedTime, duration));
  setPlaybackTime(std::min(playback_.playbackTime(), duration));
  const double cursorInTimeline = std::min(cursor > 0 ? cursor : 0.0, duration);
  if (state_.recordingState == RecordingState::paused) {
    setElapsedTime(duration);
    setPlaybackTime(cursorInTimeline);
    applyTimelineComposition(playback_.playbackTime());
  } else if (state_.recordingState == RecordingState::playback) {
    setPlaybackTime(cursorInTimeline);
    applyTimelineComposition(playback_.playbackTime());
  }
}

std::vector<RecordingSegmentGroup> RecordingWorkspaceModel::normalizedSegmentGroups() const {
  return vorna::normalizedSegmentGroups(state_.timeline);
}

bool RecordingWorkspaceModel::areSegmentsAdjacent(const UuidSet& ids) const {
  return vorna::areSegmentsAdjacent(state_.timeline, ids);
}

UuidSet RecordingWorkspaceModel::groupSegmentIDs(const Uuid& segmentID) const {
  return vorna::groupSegmentIDs(state_.timeline, segmentID);
}

}  // namespace vorna
