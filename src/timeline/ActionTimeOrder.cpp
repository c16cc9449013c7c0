#include "timeline/ActionTimeOrder.hpp"

#include <algorithm>
#include <numeric>

#include "timeline/TimeTolerance.hpp"
#include "timeline/ToleranceRunSort.hpp"

namespace vorna {

std::vector<TimelineAction> sortedByTimeThenInputOrder(std::vector<TimelineAction> actions) {
  struct Entry {
    double timestamp;
    std::size_t position;
  };
  std::vector<Entry> entries;
  entries.reserve(actions.size());
  for (std::size_t i = 0; i < actions.size(); ++i) entries.push_back({actions[i].timestamp, i});
  sortInToleranceClusters(
      entries, [](const Entry& e) { return e.timestamp; },
      [](const Entry& a, const Entry& b) {
        if (!sameTime(a.timestamp, b.timestamp)) return a.timestamp < b.timestamp;
        return a.position < b.position;
      });

  // Put each action in place by following the permutation's cycles: the list is long and its
  // entries are large, so no second list is made.
  std::vector<bool> placed(actions.size(), false);
  for (std::size_t start = 0; start < actions.size(); ++start) {
    if (placed[start] || entries[start].position == start) continue;
    TimelineAction held = std::move(actions[start]);
    std::size_t slot = start;
    while (true) {
      placed[slot] = true;
      const std::size_t from = entries[slot].position;
      if (from == start) {
        actions[slot] = std::move(held);
        break;
      }
      actions[slot] = std::move(actions[from]);
      slot = from;
    }
  }
  return actions;
}

}  // namespace vorna
