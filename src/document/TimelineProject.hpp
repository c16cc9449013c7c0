#pragma once

#include <optional>
#include <vector>

#include "document/AudioVolumeBlock.hpp"
#include "document/CompositionState.hpp"
#include "document/Date.hpp"
#include "document/HighlightMarker.hpp"
#include "document/Json.hpp"
#include "document/RecordingSegment.hpp"
#include "document/RecordingSegmentGroup.hpp"
#include "document/ShapeClip.hpp"
#include "document/SortedTimelineActions.hpp"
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
  // Stored order, not necessarily time order: readers sort stably by timestamp, so among
  // actions with equal timestamps the later stored one applies last.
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

  // Evaluation of the actions at a time. `base` is the composition in force before the
  // first action. Comparisons of times are exact: an action stamped at t is in force at t.
  // Pure functions of their arguments.

  // `actions` in evaluation order (see SortedTimelineActions): a stable sort by timestamp.
  static SortedTimelineActions stablySortedActions(const std::vector<TimelineAction>& actions);

  // The composition at `t`: sorts this timeline's actions on every call, then applies those
  // stamped at or before t in order onto `base`. For one-off queries; anything evaluated
  // per frame or many times per edit sorts once and calls compositionUpTo.
  CompositionState compositionState(double t, const CompositionState& base) const;

  // `base` with every action stamped at or before `t` applied in order. Costs a binary
  // search plus the actions since the last whole-layout action before t.
  static CompositionState compositionUpTo(const SortedTimelineActions& sortedActions, const CompositionState& base,
                                          double t);

  // The same for the actions stamped strictly before `t`: the settled composition just
  // before a change at t, with every action stamped exactly at t left out.
  static CompositionState compositionBefore(const SortedTimelineActions& sortedActions, const CompositionState& base,
                                            double t);

  // The timestamp s of the change whose transition is running at `t` (s <= t < s + duration),
  // or none. Only the latest action at or before t that is not a visibility change can
  // qualify: showing or hiding a source never animates.
  static std::optional<double> activeTransitionStart(const SortedTimelineActions& sortedActions, double t,
                                                     double duration);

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
  static TimelineProject decode(const Json& j);
};
}  // namespace json

}  // namespace vorna
