#pragma once

// Sets of segment ids against a timeline: their timeline order, whether they are adjacent,
// and the group a segment belongs to. The selection, grouping, the chunk moves and the
// after-edit reconciliation all rest on these. Pure functions; ids that name no segment never
// make a lookup fail.

#include <optional>
#include <set>
#include <vector>

#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// The ids of `ids` that name a segment of the timeline, in the timeline order of those
// segments (ascending start, equal starts in list order); ids that name nothing drop out.
std::vector<Uuid> inTimelineOrder(const TimelineProject& timeline, const std::set<Uuid>& ids);

// The first of `ids` in timeline order; none when none names a segment.
std::optional<Uuid> firstInTimelineOrder(const TimelineProject& timeline, const std::set<Uuid>& ids);

// Whether `ids` name segments that follow each other in timeline order, gaps between them
// not counting. True for the empty set and for one id that names a segment; false as soon as
// one id names no segment.
bool areSegmentsAdjacent(const TimelineProject& timeline, const std::set<Uuid>& ids);

// The ids of the first stored group (list order) that lists `segmentID`, as they are stored
// (they may name nothing); `segmentID` alone when no group lists it.
std::set<Uuid> groupSegmentIDs(const TimelineProject& timeline, const Uuid& segmentID);

}  // namespace vorna
