#pragma once

// Edits of the action lanes: a value written at a point, a block given another value, a
// lane's value set over a range, a block's start dragged. Each is a change of the timeline's
// actions followed by normalizedActions. Each returns either the same timeline (its
// `updatedAt` included) or the edited copy with its actions normalised and `updatedAt` set
// to `now`; nothing is reported as an error. `base` is the composition in force before the
// first action (the project's stored composition).

#include <string_view>

#include "document/CompositionState.hpp"
#include "document/Date.hpp"
#include "document/TimelineProject.hpp"
#include "timeline/TimelineActionBlockValue.hpp"
#include "timeline/TimelineActionLane.hpp"

namespace vorna {

// Writes `value` on `lane` at `t`, held inside the segment under t (segmentContaining). The
// action is the value's actionType on the lane with the composition at the write time. An
// action of the lane already standing within the time tolerance of the write time (the
// first in array order) gets the new type and keeps its id and timestamp; otherwise a new
// action is appended. No segment under t: the timeline comes back unchanged.
TimelineProject writingLaneValue(const TimelineProject& timeline, const TimelineActionBlockValue& value,
                                 TimelineActionLane lane, double t, const CompositionState& base, Date now);

// Writes `value` on the block's lane at the block's start. Unchanged when no block has this
// id (or no segment lies under its start).
TimelineProject settingActionBlockValue(const TimelineProject& timeline, std::string_view blockID,
                                        const TimelineActionBlockValue& value, const CompositionState& base, Date now);

// Sets `lane` to `value` from `start` and writes back, at `end`, the lane's value there
// before the edit. Both ends are held inside 0...duration and not reordered; a range shorter
// than the minimum span leaves the timeline unchanged. Each end is a point write (so an end
// in a gap between segments writes nothing); the result is normalised and stamped even then.
// Actions of the lane strictly inside the range stay and still take effect from their times.
TimelineProject applyingRangeEdit(const TimelineProject& timeline, TimelineActionLane lane,
                                  const TimelineActionBlockValue& value, double start, double end,
                                  const CompositionState& base, Date now);

// Moves the block's start to `t`, held between its lower bound (its own start when it is the
// first block of its lane in its segment, else the previous block's start plus the minimum
// span) and the minimum span before its end (or the segment's end, if earlier). The block's
// source action is re-timed; a block without one (a synthetic block, or one whose action is
// gone) gets a new action of its value at the new start. Unchanged when no block has this id
// or the new start lies within the time tolerance of the old one.
TimelineProject movingActionBlock(const TimelineProject& timeline, std::string_view blockID, double t,
                                  const CompositionState& base, Date now);

}  // namespace vorna
