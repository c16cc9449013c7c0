#include "timeline/IntervalOverlaps.hpp"

#include <algorithm>

namespace vorna {

std::vector<OverlapPair> overlappingPairs(const std::vector<TimeSpan>& first, const std::vector<TimeSpan>& second) {
  // One entry per non-empty span of either list, swept by start. A span overlaps an earlier
  // started one exactly when that one has not ended by its start; spans that ended by the
  // current start cannot overlap any later one and leave the active lists for good.
  struct Entry {
    double start;
    double end;
    std::size_t index;
    bool inFirst;
  };
  std::vector<Entry> entries;
  entries.reserve(first.size() + second.size());
  for (std::size_t i = 0; i < first.size(); ++i)
    if (first[i].start < first[i].end) entries.push_back({first[i].start, first[i].end, i, true});
  for (std::size_t i = 0; i < second.size(); ++i)
    if (second[i].start < second[i].end) entries.push_back({second[i].start, second[i].end, i, false});
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });

  std::vector<OverlapPair> pairs;
  std::vector<const Entry*> activeFirst;
  std::vector<const Entry*> activeSecond;
  for (const Entry& entry : entries) {
    std::vector<const Entry*>& others = entry.inFirst ? activeSecond : activeFirst;
    std::erase_if(others, [&entry](const Entry* other) { return other->end <= entry.start; });
    for (const Entry* other : others) {
      pairs.push_back(entry.inFirst ? OverlapPair{entry.index, other->index} : OverlapPair{other->index, entry.index});
    }
    (entry.inFirst ? activeFirst : activeSecond).push_back(&entry);
  }
  std::sort(pairs.begin(), pairs.end(), [](const OverlapPair& a, const OverlapPair& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  });
  return pairs;
}

}  // namespace vorna
