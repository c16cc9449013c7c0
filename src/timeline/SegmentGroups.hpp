#pragma once

// The order of a timeline's recording segments and the pruning of segment groups against
// them. A group is kept only while it names at least two segments that follow each other in
// that order; only the order counts, never the gaps between the segments. Pure functions;
// segments and positions are looked up through hash maps built once per call.

#include <cstddef>
#include <vector>

#include "document/RecordingSegment.hpp"
#include "document/RecordingSegmentGroup.hpp"
#include "document/TimelineProject.hpp"

namespace vorna {

// The timeline order of `segments` as indices into the list: ascending `startTime`, segments
// with equal starts in list order (a stable sort).
std::vector<std::size_t> timelineOrder(const std::vector<RecordingSegment>& segments);

// `groups` pruned against `segments`, the rule the segment moves and the ripple delete leave
// groups by. In group order, each group keeps those of its ids that name a segment of the list
// and that no earlier surviving group claimed, sorted into timeline order; it survives, with
// its id, when at least two remain and their positions in timeline order are consecutive, and
// then claims them. A group listing a segment twice therefore never survives; a dropped group
// claims nothing.
std::vector<RecordingSegmentGroup> remappedSegmentGroups(const std::vector<RecordingSegmentGroup>& groups,
                                                         const std::vector<RecordingSegment>& segments);

// The timeline's groups as the workspace keeps them after every edit: the same rule, except
// that an id listed twice by a group counts once. Each result group lists at least two ids of
// segments of the timeline, in timeline order and consecutive, and no id is in two groups.
std::vector<RecordingSegmentGroup> normalizedSegmentGroups(const TimelineProject& timeline);

}  // namespace vorna
