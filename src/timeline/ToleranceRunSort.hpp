#pragma once

// Sorting by time where times within the tolerance count as one instant.
//
// "Earlier unless within the tolerance, then by some other key" is no strict weak order once
// timestamps form a chain, each within the tolerance of the next (a < b, b < c, c < a can
// all hold), and handing it to a sort is undefined behaviour. Items are therefore sorted by
// exact time and cut into clusters wherever the gap to the previous time exceeds the
// tolerance: items of two clusters always compare by time, so clusters keep their time order.
// Each cluster is put back into input order and insertion-sorted with the relation itself.
// Wherever the relation is a strict weak order on the input this is exactly its stable sort;
// otherwise the result is still one fixed order for each input.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

#include "timeline/TimeTolerance.hpp"

namespace vorna {

// Sorts `items` stably (with respect to their order in `items`) by `precedes`, which must
// order items more than the tolerance apart by `timeOf`, earlier first. Costs the square of
// a cluster's size; clusters are the few actions of one instant.
template <class T, class TimeOf, class Precedes>
void sortInToleranceClusters(std::vector<T>& items, TimeOf timeOf, Precedes precedes) {
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return timeOf(items[a]) < timeOf(items[b]); });
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first + 1;
    while (last < order.size() && sameTime(timeOf(items[order[last]]), timeOf(items[order[last - 1]]))) ++last;
    const auto begin = order.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = order.begin() + static_cast<std::ptrdiff_t>(last);
    if (last - first > 1) {
      std::sort(begin, end);  // input order
      for (auto it = begin + 1; it != end; ++it) {
        const std::size_t held = *it;
        auto slot = it;
        while (slot != begin && precedes(items[held], items[*(slot - 1)])) {
          *slot = *(slot - 1);
          --slot;
        }
        *slot = held;
      }
    }
    first = last;
  }
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace vorna
