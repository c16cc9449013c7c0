#pragma once

// The chunks of a timeline: each segment group is one chunk and each segment outside the
// groups is a chunk of its own. The list that the chunk drag counts its drop index in and
// that the chunk export renders one file per entry of. A segment move reorders
// segmentMoveUnits, which is the same list for the groups the workspace keeps, and differs
// only for stored groups that list a segment twice (no chunk there, as the move leaves no
// group for them either).

#include <optional>
#include <vector>

#include "document/RecordingSegment.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "timeline/IntervalOverlaps.hpp"

namespace vorna {

// One chunk: a group (with the group's id) or one segment outside the groups (with the
// segment's own id), listing its segments in timeline order.
struct RecordingSegmentExportUnit {
  Uuid id;
  std::vector<RecordingSegment> segments;

  // The span the chunk covers on a timeline of `timelineDuration`: from its first segment's
  // start to its last segment's end (the duration while that one is open). None for a chunk
  // without segments or one shorter than the minimum span. Its ends are where a dragged
  // chunk may be dropped.
  std::optional<TimeSpan> timeRange(double timelineDuration) const;

  friend bool operator==(const RecordingSegmentExportUnit&, const RecordingSegmentExportUnit&) = default;
};

// The chunks of the timeline, in the timeline order of their first segments. Only segments
// that end after they start (the end of an open segment being the duration) belong to a
// chunk: a take paused before its first tick leaves a segment of zero length, which is no
// chunk and so shifts no drop index. The groups are those of normalizedSegmentGroups, each
// reduced to its segments of positive length; a group left with fewer than two is no chunk,
// and its remaining segment is a chunk of its own. Every segment of positive length lies in
// exactly one chunk.
std::vector<RecordingSegmentExportUnit> segmentExportUnits(const TimelineProject& timeline);

// The chunks a segment move reorders: as segmentExportUnits, but with the groups pruned by the
// rule the move leaves them by (remappedSegmentGroups), so a group that lists a segment twice
// is no chunk before the move just as it is no group after it. For groups as the workspace
// keeps them (normalizedSegmentGroups) the two lists are the same.
std::vector<RecordingSegmentExportUnit> segmentMoveUnits(const TimelineProject& timeline);

}  // namespace vorna
