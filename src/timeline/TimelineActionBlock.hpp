#pragma once

#include <optional>
#include <string>

#include "document/Uuid.hpp"
#include "timeline/TimelineActionBlockValue.hpp"
#include "timeline/TimelineActionLane.hpp"

namespace vorna {

// One span of constant value on one lane inside one recording segment. Never stored: blocks
// are derived from the timeline (actionBlocks) whenever they are needed. Callers keep only
// the `id` and find the block again by rebuilding the blocks and comparing ids; the id stays
// the same as long as the segment, the lane, the start (to the millisecond) and the source
// action stay the same.
struct TimelineActionBlock {
  std::string id;
  TimelineActionLane lane;
  double startTime = 0;  // where the value begins (timeline seconds)
  double endTime = 0;    // where the next value begins, or the segment's end
  TimelineActionBlockValue value;
  // The action of this lane that stands at `startTime`; none when the value there comes from
  // the base, an earlier action, or an action of another lane (a whole-layout action).
  std::optional<Uuid> sourceActionID;
  Uuid segmentID;
  bool isSyntheticBaseline = false;  // exactly when `sourceActionID` is none

  friend bool operator==(const TimelineActionBlock&, const TimelineActionBlock&) = default;
};

}  // namespace vorna
