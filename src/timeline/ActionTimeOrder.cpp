#include "timeline/ActionTimeOrder.hpp"

#include <algorithm>
#include <cstddef>

#include "timeline/TimeTolerance.hpp"

namespace vorna {

std::vector<TimelineAction> sortedByTimeThenInputOrder(std::vector<TimelineAction> actions) {
  struct Entry {
    double timestamp;
    std::size_t position;
  };
  std::vector<Entry> entries;
  entries.reserve(actions.size());
  for (std::size_t i = 0; i < actions.size(); ++i) entries.push_back({actions[i].timestamp, i});
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.timestamp < b.timestamp; });
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t last = first + 1;
    while (last < entries.size() && sameTime(entries[last].timestamp, entries[first].timestamp)) ++last;
    if (last - first > 1)
      std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first),
                entries.begin() + static_cast<std::ptrdiff_t>(last),
                [](const Entry& a, const Entry& b) { return a.position < b.position; });
    first = last;
  }
  std::vector<TimelineAction> sorted;
  sorted.reserve(actions.size());
  for (const Entry& entry : entries) sorted.push_back(std::move(actions[entry.position]));
  return sorted;
}

}  // namespace vorna
