#pragma once

// The action lanes of a timeline as blocks: for every recording segment and every lane, the
// spans over which that lane's value stays constant. Pure functions of the timeline and the
// base composition (the composition in force before the first action; callers pass the
// project's stored composition). Nothing fails.

#include <optional>
#include <string>
#include <vector>

#include "document/CompositionState.hpp"
#include "document/RecordingSegment.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "timeline/TimelineActionBlock.hpp"
#include "timeline/TimelineActionLane.hpp"

namespace vorna {

// The first segment in array order whose start is at most `t` and whose end (its `endTime`,
// or the duration while it is open) is at least `t`: both bounds inclusive, so where two
// segments touch the earlier-listed one wins. None when no segment qualifies.
std::optional<RecordingSegment> segmentContaining(const TimelineProject& timeline, double t);

// Every block of the timeline: segment by segment (array order), within a segment lane by
// lane (TimelineActionLane::allCases order), within a lane by time.
//
// A segment's blocks cover max(0, start) to min(its end, duration); a span shorter than the
// minimum span gets none. Each lane starts a block at the segment start with its value in the
// composition there, and may change at the timestamp of any action of any lane that lies
// more than the time tolerance inside the span (times within the tolerance of each other
// counting once). A block runs on while the lane's value stays equal; a block shorter than
// the minimum span is dropped and leaves a gap. A block's source action is the first action
// in array order of its lane stamped within the tolerance of its start.
//
// Costs one sort of the actions plus one pass over them per segment.
std::vector<TimelineActionBlock> actionBlocks(const TimelineProject& timeline, const CompositionState& base);

// "<segment id>-<lane id>-<start to the millisecond>-<source action id or synthetic>", the
// ids upper-case: "...-zoom-source1-12.500-synthetic".
std::string actionBlockID(const Uuid& segmentID, TimelineActionLane lane, double startTime,
                          const std::optional<Uuid>& sourceActionID);

// The span of `segment` that carries blocks: from max(0, start) to min(effective end,
// duration). The span may be empty or reversed.
struct SegmentBlockSpan {
  double start = 0;
  double end = 0;
};
SegmentBlockSpan segmentBlockSpan(const RecordingSegment& segment, double timelineDuration);

}  // namespace vorna
