#pragma once

// Where a dragged chunk would land: the insertion index among the chunks that stay, and the
// time at which the timeline editor draws the insertion marker for an index. Pure functions
// of the chunk list (segmentExportUnits) so that a drag computes that list once per pointer
// move, whatever the number of candidate indices.

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "document/Uuid.hpp"
#include "timeline/SegmentExportUnits.hpp"

namespace vorna {

// The chunks of `units` that hold none of `dragged`, in order.
std::vector<const RecordingSegmentExportUnit*> unitsStaying(const std::vector<RecordingSegmentExportUnit>& units,
                                                            const std::set<Uuid>& dragged);

// The marker of insertion index `index` (held within 0...n) among the n chunks that stay:
// 0 when none stays; before the first, its start (0 when it has no time range); after the
// last, its end (the duration when it has no time range); otherwise the start of the chunk
// at the index, or none when that chunk has no time range (no insertion point before it).
std::optional<double> segmentDropMarkerTime(const std::vector<const RecordingSegmentExportUnit*>& staying,
                                            std::ptrdiff_t index, double timelineDuration);

// The insertion index whose marker lies nearest to `pointerTime` (held within [0, duration]);
// on equal distances the lowest index. None when there are fewer than two chunks, nothing is
// dragged, no chunk holds a dragged id, every chunk is dragged, or the pointer time is not
// finite. The index of the dragged chunk's own place is the number of staying chunks before
// it.
std::optional<std::ptrdiff_t> segmentDropIndex(const std::vector<RecordingSegmentExportUnit>& units,
                                               const std::set<Uuid>& dragged, double pointerTime,
                                               double timelineDuration);

}  // namespace vorna
