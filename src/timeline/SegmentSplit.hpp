#pragma once

// Segment split: one recording segment cut in two at a time on the timeline without moving
// anything, so that the timeline plays exactly as before. Pure functions of values.

#include <vector>

#include "document/CompositionState.hpp"
#include "document/Date.hpp"
#include "document/RecordingSegmentGroup.hpp"
#include "document/TimelineAction.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// Splits the first segment with `id` at `t`, when both parts last at least the minimum span
// (its end being the duration while open); otherwise, or when no segment has the id, the
// timeline comes back unchanged. The first part keeps the id and ends at t; the second gets
// a new id, starts at t, keeps the stored end (the second part of an open segment is open)
// and plays the same media from where the first stops (sourceSegmentID set, mediaStartTime
// advanced by t - start). The two parts take the segment's place in the list.
//
// Groups, actions and volume blocks follow (the steps below and the volume step: blocks of
// the segment straddling t are cut there, the second half on the second part with a new id,
// both halves' percent held within 0...200; blocks of the segment starting at or after t
// move to the second part; then normalizedAudioVolumeBlocks). Highlights, shapes and the
// duration are not touched; `updatedAt` becomes `now`. `base` is the composition in force
// before the first action (the project's stored composition).
TimelineProject splitSegment(const TimelineProject& timeline, const Uuid& id, double t, const CompositionState& base,
                             Date now);

// `groups` with `newID` inserted right after the first occurrence of `segmentID` in each
// group that lists it. Nothing is pruned or reordered.
std::vector<RecordingSegmentGroup> splitSegmentGroups(const std::vector<RecordingSegmentGroup>& groups,
                                                      const Uuid& segmentID, const Uuid& newID);

// The timeline's actions with one new layout action at t holding the composition at t on
// `base` (actions stamped at t count), after every action within the time tolerance of t
// (sortedByTimeThenInputOrder). The normaliser is not run, so the new action stays even
// where it changes nothing.
std::vector<TimelineAction> splitSegmentActions(const TimelineProject& timeline, double t,
                                                const CompositionState& base);

}  // namespace vorna
