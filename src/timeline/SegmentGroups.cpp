/*
 * Orders segments by start time and prunes groups against that order. The two public pruning
 * functions share prunedGroups and differ in how an id repeated inside one group is treated. Each
 * id is turned into its position in timeline order, so the test for neighbours becomes plain
 * arithmetic on positions. Groups are handled in list order, because an earlier survivor takes its
 * segments away from later ones.
 */
#include "timeline/SegmentGroups.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace vorna {
namespace {

enum class RepeatedIDs { dropTheGroup, countOnce };

// Under dropTheGroup no explicit check for repeats exists: a repeated id yields the same position
// twice, which fails the consecutive test. Under countOnce the repeats are erased before that
// test.
std::vector<RecordingSegmentGroup> prunedGroups(const std::vector<RecordingSegmentGroup>& groups,
                                                const std::vector<RecordingSegment>& segments, RepeatedIDs repeated) {
  if (groups.empty()) return {};
  const std::vector<std::size_t> order = timelineOrder(segments);
  std::unordered_map<Uuid, std::size_t> positions;
  positions.reserve(order.size());
  for (std::size_t position = 0; position < order.size(); ++position)
    positions.emplace(segments[order[position]].id, position);

  std::unordered_set<Uuid> claimed;
  std::vector<RecordingSegmentGroup> result;
  for (const RecordingSegmentGroup& group : groups) {
    struct Member {
      Uuid id;
      std::size_t position;
    };
    std::vector<Member> kept;
    for (const Uuid& id : group.segmentIDs) {
      const auto found = positions.find(id);
      // Ids claimed earlier are removed before the size test. After [A, B] survives, a later [B,
      // C] is left with C alone and is dropped.
      if (found == positions.end() || claimed.contains(id)) continue;
      kept.push_back({id, found->second});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Member& a, const Member& b) { return a.position < b.position; });
    // The sort has put equal positions side by side, which std::unique needs to remove every
    // repeat.
    if (repeated == RepeatedIDs::countOnce) {
      kept.erase(std::unique(kept.begin(), kept.end(),
                             [](const Member& a, const Member& b) { return a.position == b.position; }),
                 kept.end());
    }
    if (kept.size() < 2) continue;
    bool consecutive = true;
    // Positions 3, 4, 5 pass. Positions 3, 5 fail because the second should be 4, and so do 3, 3.
    for (std::size_t i = 1; i < kept.size() && consecutive; ++i)
      consecutive = kept[i].position == kept.front().position + i;
    if (!consecutive) continue;

    RecordingSegmentGroup survivor{group.id, {}};
    survivor.segmentIDs.reserve(kept.size());
    for (const Member& member : kept) {
      survivor.segmentIDs.push_back(member.id);
      // Claiming happens after all the tests, so a rejected group leaves its segments free for
      // later groups.
      claimed.insert(member.id);
    }
    result.push_back(std::move(survivor));
  }
  return result;
}

}  // namespace

// Sorts indices instead of segments, so callers can reach the original list entries and compare
// positions without copying.
std::vector<std::size_t> timelineOrder(const std::vector<RecordingSegment>& segments) {
  std::vector<std::size_t> order(segments.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&segments](std::size_t a, std::size_t b) { return segments[a].startTime < segments[b].startTime; });
  return order;
}

std::vector<RecordingSegmentGroup> remappedSegmentGroups(const std::vector<RecordingSegmentGroup>& groups,
                                                         const std::vector<RecordingSegment>& segments) {
  return prunedGroups(groups, segments, RepeatedIDs::dropTheGroup);
}

std::vector<RecordingSegmentGroup> normalizedSegmentGroups(const TimelineProject& timeline) {
  return prunedGroups(timeline.segmentGroups, timeline.segments, RepeatedIDs::countOnce);
}

}  // namespace vorna
