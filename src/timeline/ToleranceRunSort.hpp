#pragma once

// Sorting by time where times within the tolerance count as one instant.
//
// "Earlier unless within the tolerance, then by some other key" is no strict weak order once
// timestamps form a chain, each within the tolerance of the next (a < b, b < c, c < a can
// all hold), and handing it to a sort is undefined behaviour. Items are therefore sorted
// stably by exact time and grouped into runs that span at most the tolerance from their
// first (earliest) item; the runs keep their time order and each run is sorted by the other
// key. Wherever the plain relation is a strict weak order this gives exactly its stable sort.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "timeline/TimeTolerance.hpp"

namespace vorna {

// `timeOf(item)` gives an item's time; `runLess(a, b)` orders the items of one run and must
// be a strict weak order (break ties by input position to keep the sort deterministic).
template <class T, class TimeOf, class RunLess>
void sortInToleranceRuns(std::vector<T>& items, TimeOf timeOf, RunLess runLess) {
  std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return timeOf(a) < timeOf(b); });
  for (std::size_t first = 0; first < items.size();) {
    std::size_t last = first + 1;
    while (last < items.size() && sameTime(timeOf(items[last]), timeOf(items[first]))) ++last;
    if (last - first > 1)
      std::sort(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(last),
                runLess);
    first = last;
  }
}

}  // namespace vorna
