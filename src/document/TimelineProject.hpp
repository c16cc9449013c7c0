#pragma once

#include <vector>

#include "document/AudioVolumeBlock.hpp"
#include "document/CompositionState.hpp"
#include "document/Date.hpp"
#include "document/HighlightMarker.hpp"
#include "document/Json.hpp"
#include "document/RecordingSegment.hpp"
#include "document/RecordingSegmentGroup.hpp"
#include "document/ShapeClip.hpp"
#include "document/TimelineAction.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// The editable timeline of a project. A plain value: every list holds value types, so a
// copy is cheap and complete (it is the unit of an undo snapshot); edits take a copy and
// return a new one.
struct TimelineProject {
  Uuid id;
  Date createdAt;
  Date updatedAt;       // set to the current date by the edits that change the timeline
  double duration = 0;  // seconds; grows while a take is recorded
  // Stored order, not necessarily time order: SortedTimelineActions evaluates them, stably
  // by timestamp, so among actions with equal timestamps the later stored one applies last.
  std::vector<TimelineAction> actions;
  std::vector<HighlightMarker> highlights;
  std::vector<RecordingSegment> segments;
  std::vector<RecordingSegmentGroup> segmentGroups;
  std::vector<AudioVolumeBlock> audioVolumeBlocks;
  std::vector<ShapeClip> shapeClips;

  // The empty timeline: one value for the whole process, made on first use (thread-safe)
  // with a new id, `createdAt` and then `updatedAt` read from the clock, duration 0 and no
  // elements. Every call returns that same value; callers copy it.
  static const TimelineProject& empty();

  // Whether the timeline holds any recorded span: a positive duration and at least one
  // segment that starts before its effective end.
  bool hasRecordedContent() const;

  // All ten fields compared, both dates included: an edit that only stamps `updatedAt`
  // still makes a different timeline.
  friend bool operator==(const TimelineProject&, const TimelineProject&) = default;
};

namespace json {
// `actions`, `highlights` and `segments` are required; `segmentGroups`,
// `audioVolumeBlocks` and `shapeClips` read as empty when missing or null. All ten keys are
// always written.
template <>
struct Coder<TimelineProject> {
  static Json encode(const TimelineProject& value);
  static TimelineProject decode(JsonValue j);
};

// The tree `Coder` writes for `value`, but with an empty "actions" array: for a writer that
// writes the actions' text itself, without a copy of the rest of the timeline.
Json encodeTimelineWithoutActions(const TimelineProject& value);
}  // namespace json

}  // namespace vorna
