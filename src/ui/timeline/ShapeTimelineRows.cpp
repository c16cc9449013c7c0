/*
 * Packs shapes into rows by scanning them in start order and reusing the first row that is free
 * again.
 */
#include "ui/timeline/ShapeTimelineRows.hpp"

#include <algorithm>

namespace vorna {

std::vector<std::vector<ShapeClip>> shapeTimelineRows(const std::vector<ShapeClip>& shapes, double timelineDuration) {
  std::vector<ShapeClip> sorted = shapes;
  std::stable_sort(sorted.begin(), sorted.end(), [](const ShapeClip& a, const ShapeClip& b) {
    if (a.startTime != b.startTime) return a.startTime < b.startTime;
    return a.creationOrder < b.creationOrder;
  });
  std::vector<std::vector<ShapeClip>> rows;
  for (ShapeClip& shape : sorted) {
    // Start order makes the last shape of a row its latest to end, so checking that one is enough.
    // Spans 0–4, 2–6 and 4–5 give two rows, the third joining the first. back() needs a non-empty
    // row, so the empty one is added after the loop.
    auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<ShapeClip>& r) {
      return r.back().effectiveEnd(timelineDuration) <= shape.startTime;
    });
    if (row == rows.end()) {
      rows.push_back({std::move(shape)});
    } else {
      row->push_back(std::move(shape));
    }
  }
  if (rows.empty()) rows.emplace_back();
  return rows;
}

int shapeRowCount(const std::vector<ShapeClip>& shapes, double timelineDuration) {
  return static_cast<int>(shapeTimelineRows(shapes, timelineDuration).size());
}

}  // namespace vorna
