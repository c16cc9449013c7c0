#pragma once

// The times the editing commands land on: the snapping of In, Out, trims and block drags to
// the timeline's landmarks, the length of a frame step, and the targets of the chunk-start
// jumps. Pure functions of the timeline and plain values.

#include <cstdint>
#include <vector>

#include "document/TimelineProject.hpp"
#include "workspace/WorkspaceDerivedState.hpp"

namespace vorna {

// How close a landmark must lie for a time to snap to it (inclusive). Seconds.
inline constexpr double kEditSnapDistance = kAutosnapThreshold;

// The snap candidates in the order that decides ties: 0, the duration, every action's time
// (stored order), every highlight's time, then each segment's start and end (the duration
// while it is open). Neither sorted nor freed of duplicates.
std::vector<double> editSnapTimes(const TimelineProject& timeline);

// `t` held within [0, duration] (anything not above 0, NaN included, becomes 0), then moved
// onto the nearest candidate of editSnapTimes when one lies within kEditSnapDistance; of
// equally near candidates the first in candidate order wins. One pass over the timeline's
// lists; nothing is copied or sorted, so a drag may call it on every step.
double snappedEditTime(const TimelineProject& timeline, double t);

// One frame at `framesPerSecond`; a rate of 0 or less counts as one frame a second.
double frameDuration(std::int64_t framesPerSecond);

// Where the jump to the next chunk start goes from `cursor`: the first of `ascendingStarts`
// more than one frame after the cursor, else the timeline's end.
double nextSegmentStartTarget(const std::vector<double>& ascendingStarts, double cursor, double frame, double duration);

// Where the jump to the previous chunk start goes: the last of `ascendingStarts` more than
// one frame before the cursor, else 0.
double previousSegmentStartTarget(const std::vector<double>& ascendingStarts, double cursor, double frame);

}  // namespace vorna
