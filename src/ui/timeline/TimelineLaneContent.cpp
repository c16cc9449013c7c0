/*
 * Prepares the timeline's blocks for quick lookup by time. Each lane's blocks and each group's
 * merged ranges are sorted by start and paired with a running maximum of their ends, which lets
 * span find the items near a time window with two binary searches. The pointers handed out by lane
 * and group point into the content and last only as long as it does.
 */
#include "ui/timeline/TimelineLaneContent.hpp"

#include <algorithm>

#include "timeline/TimeTolerance.hpp"
#include "ui/timeline/FixedPointText.hpp"
#include "ui/timeline/ShapeTimelineRows.hpp"

namespace vorna {

namespace {

double startOf(const TimelineActionBlock& block) { return block.startTime; }
double endOf(const TimelineActionBlock& block) { return block.endTime; }
double startOf(const ActionGroupRange& range) { return range.start; }
double endOf(const ActionGroupRange& range) { return range.end; }

// End and id break ties, so blocks with equal starts keep one order whatever order they arrive in.
bool before(const TimelineActionBlock& a, const TimelineActionBlock& b) {
  if (a.startTime != b.startTime) return a.startTime < b.startTime;
  if (a.endTime != b.endTime) return a.endTime < b.endTime;
  return a.id < b.id;
}
bool before(const ActionGroupRange& a, const ActionGroupRange& b) { return a.start < b.start; }

// Ends need not rise with starts: items 0 to 10, 2 to 3 and 5 to 6 have ends 10, 3, 6 but reach
// 10, 10, 10. Since reach never falls, span can search it by halves.
template <class Item>
TimeOrderedItems<Item> ordered(std::vector<Item> items) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return before(a, b); });
  TimeOrderedItems<Item> result;
  result.reach.reserve(items.size());
  double reach = -1e300;
  for (const Item& item : items) {
    reach = std::max(reach, endOf(item));
    result.reach.push_back(reach);
  }
  result.items = std::move(items);
  return result;
}

}  // namespace

// Made from the bounds alone, so it changes when the range moves or is trimmed.
std::string ActionGroupRange::id() const { return fixedPointText(start, 3) + "-" + fixedPointText(end, 3); }

// Returns half-open indices, with both window bounds inclusive. For the items 0 to 10, 2 to 3 and
// 5 to 6, the window 7 to 11 gives {0, 3}: the long first item keeps the two after it in, so a
// result may hold items that end before the window.
template <class Item>
std::pair<std::size_t, std::size_t> TimeOrderedItems<Item>::span(double from, double to) const {
  const auto first = std::partition_point(reach.begin(), reach.end(), [&](double r) { return r < from; });
  const auto last =
      std::partition_point(items.begin(), items.end(), [&](const Item& item) { return startOf(item) <= to; });
  const auto firstIndex = static_cast<std::size_t>(first - reach.begin());
  const auto lastIndex = static_cast<std::size_t>(last - items.begin());
  // If `from` lies after `to`, the first index can pass the last; the minimum turns that into an
  // empty span.
  return {std::min(firstIndex, lastIndex), lastIndex};
}

// The template's body is visible only here, so a further item type needs its own line.
template struct TimeOrderedItems<TimelineActionBlock>;
template struct TimeOrderedItems<ActionGroupRange>;

// Merges a segment's blocks on the group's two lanes into one range: 2 to 3 and 2.5 to 5 become 2
// to 5. The first block met is kept with the range.
std::vector<ActionGroupRange> actionGroupRanges(const std::vector<TimelineActionBlock>& blocks,
                                                TimelineActionLaneGroup group) {
  const auto lanes = groupLanes(group);
  std::vector<ActionGroupRange> ranges;
  std::map<Uuid, std::size_t> bySegment;
  for (const TimelineActionBlock& block : blocks) {
    if (!(block.lane == lanes[0] || block.lane == lanes[1])) continue;
    // Holds an index, not a pointer, because push_back may move the ranges.
    auto [it, inserted] = bySegment.try_emplace(block.segmentID, ranges.size());
    if (inserted) ranges.push_back({block.startTime, block.endTime, block, {}});
    ActionGroupRange& range = ranges[it->second];
    range.start = std::min(range.start, block.startTime);
    range.end = std::max(range.end, block.endTime);
    range.blockIDs.push_back(block.id);
  }
  // Filtered only after merging, as short blocks can add up to a long enough range. The indices in
  // bySegment no longer hold from here on.
  std::erase_if(ranges, [](const ActionGroupRange& r) { return !lastsMinimumSpan(r.start, r.end); });
  std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  return ranges;
}

TimelineLaneContent TimelineLaneContent::build(const std::vector<TimelineActionBlock>& blocks,
                                               const std::vector<ShapeClip>& shapes, double timelineLength) {
  TimelineLaneContent content;
  std::map<std::string, std::vector<TimelineActionBlock>, std::less<>> byLane;
  for (const TimelineActionBlock& block : blocks) byLane[std::string(block.lane.id())].push_back(block);
  // A lane without blocks gets no entry, so lane() answers null for it, while the groups below get
  // one even when empty.
  for (auto& [id, items] : byLane) content.lanes[id] = ordered(std::move(items));
  for (TimelineActionLaneGroup group : kTimelineActionLaneGroups) {
    content.groups[group] = ordered(actionGroupRanges(blocks, group));
  }
  if (!shapes.empty()) content.shapeRows = shapeTimelineRows(shapes, timelineLength);
  return content;
}

const TimeOrderedItems<TimelineActionBlock>* TimelineLaneContent::lane(const TimelineActionLane& lane) const {
  const auto it = lanes.find(lane.id());
  return it == lanes.end() ? nullptr : &it->second;
}

const TimeOrderedItems<ActionGroupRange>* TimelineLaneContent::group(TimelineActionLaneGroup group) const {
  const auto it = groups.find(group);
  return it == groups.end() ? nullptr : &it->second;
}

}  // namespace vorna
