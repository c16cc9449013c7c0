#pragma once

// What the chunk selection and the playhead give on a timeline: the selected segments and
// their span, the split point, the chunk starts, the segment under the playhead, and what a
// chunk drag carries. Pure functions; the editing owner's members of the same names call
// them with its state. Selection ids that name nothing are skipped, never looked up blindly.

#include <optional>
#include <set>
#include <vector>

#include "document/RecordingSegment.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "timeline/IntervalOverlaps.hpp"

namespace vorna {

// Where the selected segment would be split: the segment and the cursor time inside it.
struct SegmentSplitPoint {
  RecordingSegment segment;
  double time = 0;

  friend bool operator==(const SegmentSplitPoint&, const SegmentSplitPoint&) = default;
};

// The segments named by `ids`, in timeline order.
std::vector<RecordingSegment> selectedSegments(const TimelineProject& timeline, const std::set<Uuid>& ids);

// From the first selected segment's start to the last one's end (the duration while it is
// open); none when nothing is selected, the selection is not adjacent, or the span is shorter
// than the minimum span.
std::optional<TimeSpan> selectedSegmentsRange(const TimelineProject& timeline, const std::set<Uuid>& ids);

// The selected segment and `cursor` when exactly that one segment is selected (as the whole
// selection and as its primary) and the cursor lies inside it at least the minimum span from
// both ends; none otherwise.
std::optional<SegmentSplitPoint> segmentSplitPoint(const TimelineProject& timeline, const std::set<Uuid>& ids,
                                                   const std::optional<Uuid>& primary, double cursor);

// 0 and every segment start within [0, duration], each value once, ascending.
std::vector<double> segmentStartTimes(const TimelineProject& timeline);

// The segment under the playhead at `cursor` (held within [0, duration]): the first segment
// at or before its start, the last at the timeline's end; where two segments touch, the
// earlier one up to its end (within the time tolerance) and the later one after it; in a gap
// or after the last segment, the segment before. None without segments.
std::optional<RecordingSegment> segmentAtPlayhead(const TimelineProject& timeline, double cursor);

// What moves when the chunk of `segmentID` is dragged: the whole selection when it holds the
// segment and is adjacent, otherwise the segment's group (or the segment alone).
std::set<Uuid> segmentIDsToDrag(const TimelineProject& timeline, const std::set<Uuid>& selection,
                                const Uuid& segmentID);

// Whether the selection is exactly the members of one stored group.
bool isSelectionAGroup(const TimelineProject& timeline, const std::set<Uuid>& selection);

}  // namespace vorna
