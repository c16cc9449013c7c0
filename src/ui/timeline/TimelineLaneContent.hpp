#pragma once

// What the lanes draw, split once per change of the timeline instead of once per paint: the
// action blocks of each lane, the ranges of each collapsed group and the packed shape rows,
// each ordered by start with a running maximum of the ends, so that a paint or a hit test
// finds the items of a time span by binary search (overlapping items of a project edited
// elsewhere included). Pure.

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "document/ShapeClip.hpp"
#include "timeline/TimelineActionBlock.hpp"
#include "ui/timeline/TimelineLaneSet.hpp"

namespace vorna {

// One span of a collapsed group: a segment's blocks of both lanes merged (kept when at least
// the minimum span long); a click selects its first block.
struct ActionGroupRange {
  double start = 0;
  double end = 0;
  TimelineActionBlock firstBlock;
  std::vector<std::string> blockIDs;

  // "1.500-4.250": start and end with three decimals and a full stop in any locale.
  std::string id() const;
};

// Items ordered by start (blocks of equal start by end, then id), with reach[i] = the largest end of items 0...i.
template <class Item>
struct TimeOrderedItems {
  std::vector<Item> items;
  std::vector<double> reach;

  // The index range of the items that may meet [from, to].
  std::pair<std::size_t, std::size_t> span(double from, double to) const;
};

// The ranges of a group from the whole block list, sorted by start (stable).
std::vector<ActionGroupRange> actionGroupRanges(const std::vector<TimelineActionBlock>& blocks,
                                                TimelineActionLaneGroup group);

struct TimelineLaneContent {
  std::map<std::string, TimeOrderedItems<TimelineActionBlock>, std::less<>> lanes;  // by lane id
  std::map<TimelineActionLaneGroup, TimeOrderedItems<ActionGroupRange>> groups;
  std::vector<std::vector<ShapeClip>> shapeRows;

  static TimelineLaneContent build(const std::vector<TimelineActionBlock>& blocks, const std::vector<ShapeClip>& shapes,
                                   double timelineLength);

  const TimeOrderedItems<TimelineActionBlock>* lane(const TimelineActionLane& lane) const;
  const TimeOrderedItems<ActionGroupRange>* group(TimelineActionLaneGroup group) const;
};

}  // namespace vorna
