/*
 * Works out the sizes and child rectangles of two row layouts from a measuring callback, holding
 * no state between calls. For each layout, a size function answers how much room is wanted and a
 * placement function divides the bounds given. Both go through the same width helper, so a height
 * computed for a width matches the cells later placed in that width. The wrapping layout runs in a
 * fixed order: column count, then rows, then cell width per row, then row height measured at that
 * cell width.
 */
#include "ui/controls/ControlLayoutGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

namespace {

// Infinity and NaN count as no proposal, which sends the caller to the natural width.
std::optional<double> finiteWidth(std::optional<double> width) {
  if (width && std::isfinite(*width)) return width;
  return std::nullopt;
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

double equalHeightItemWidth(std::size_t itemCount, double width, double spacing) {
  if (itemCount == 0) return 0;
  const double n = static_cast<double>(itemCount);
  // The n - 1 gaps come off before the division: 3 items in 320 with spacing 10 get (320 - 20) / 3
  // = 100. Two items in 10 with spacing 16 would get -3, which becomes 0.
  const double item = (finiteOr(width, 0) - finiteOr(spacing, 0) * (n - 1)) / n;
  return item > 0 ? item : 0;
}

LayoutSize equalHeightRowSize(std::size_t itemCount, double spacing, std::optional<double> proposedWidth,
                              const MeasureChild& measure) {
  if (itemCount == 0) return {};
  double width = 0;
  if (const auto proposed = finiteWidth(proposedWidth)) {
    width = *proposed;
  } else {
    for (std::size_t i = 0; i < itemCount; ++i) width += measure(i, std::nullopt).width;
  }
  // The natural width holds no room for gaps, so two children of 100 with spacing 16 give a width
  // of 200 and items of 92.
  const double item = equalHeightItemWidth(itemCount, width, spacing);
  double height = 0;
  // Heights are measured at the shared width, not the natural one, because a child may grow taller
  // when narrowed.
  for (std::size_t i = 0; i < itemCount; ++i) height = std::max(height, measure(i, item).height);
  return {width, height};
}

std::vector<LayoutRect> equalHeightRowPlacements(std::size_t itemCount, double spacing, const LayoutRect& bounds) {
  std::vector<LayoutRect> placements;
  placements.reserve(itemCount);
  const double item = equalHeightItemWidth(itemCount, bounds.width, spacing);
  double x = bounds.x;
  for (std::size_t i = 0; i < itemCount; ++i) {
    placements.push_back({x, bounds.y, item, std::max(0.0, bounds.height)});
    x += item + finiteOr(spacing, 0);
  }
  return placements;
}

std::size_t wrappingColumnCount(const WrappingMetrics& metrics, std::size_t itemCount, double width) {
  if (itemCount < 1) return 1;
  const double unit = metrics.spacing + metrics.minimumItemWidth;
  // Written as a negated comparison so that NaN also ends here, before the division below.
  if (!(unit > 0) || !std::isfinite(unit)) return 1;
  // An unbounded width fits every item into one row.
  if (!std::isfinite(width)) return width > 0 ? itemCount : 1;
  // Since n cells need n minimum widths and n - 1 gaps, adding one spacing to the width makes n a
  // plain quotient: width 200, spacing 8 and minimum 48 give 208 / 56 = 3.71, so 3 columns.
  const double q = std::trunc((metrics.spacing + std::max(width, metrics.minimumItemWidth)) / unit);
  if (!(q > 1)) return 1;
  // The cap is applied while q is still a double; converting a value too large for size_t would be
  // undefined.
  if (q >= static_cast<double>(itemCount)) return itemCount;
  return static_cast<std::size_t>(q);
}

std::vector<IndexRange> wrappingRows(const WrappingMetrics& metrics, std::size_t itemCount, double width) {
  std::vector<IndexRange> rows;
  const std::size_t columns = wrappingColumnCount(metrics, itemCount, width);
  // The column count is at least 1, so the loop advances. Five items in 3 columns give [0, 3) and
  // [3, 5).
  for (std::size_t lower = 0; lower < itemCount; lower += columns)
    rows.push_back({lower, std::min(itemCount, lower + columns)});
  return rows;
}

double wrappingCellWidth(const WrappingMetrics& metrics, std::size_t rowItemCount, double width) {
  if (rowItemCount == 0) return 0;
  const double k = static_cast<double>(rowItemCount);
  // In width 200 with spacing 8, a row of 3 gets cells of 61.33 and a last row of 2 gets cells of
  // 96.
  const double cell = (finiteOr(width, 0) - finiteOr(metrics.spacing, 0) * (k - 1)) / k;
  return std::max({cell, finiteOr(metrics.minimumItemWidth, 0), 0.0});
}

namespace {

double rowHeight(const IndexRange& row, double cellWidth, const MeasureChild& measure) {
  double height = 0;
  for (std::size_t i = row.lower; i < row.upper; ++i) height = std::max(height, measure(i, cellWidth).height);
  return height;
}

}  // namespace

LayoutSize wrappingSize(const WrappingMetrics& metrics, std::size_t itemCount, std::optional<double> proposedWidth,
                        const MeasureChild& measure) {
  if (itemCount == 0) return {};
  double width = 0;
  if (const auto proposed = finiteWidth(proposedWidth)) {
    width = *proposed;
  } else {
    // Counting each child at no less than the minimum width, plus the gaps, makes the natural
    // width large enough for a single row.
    for (std::size_t i = 0; i < itemCount; ++i)
      width += std::max(measure(i, std::nullopt).width, metrics.minimumItemWidth);
    width += metrics.spacing * static_cast<double>(itemCount - 1);
  }
  const auto rows = wrappingRows(metrics, itemCount, width);
  double height = 0;
  for (const IndexRange& row : rows) height += rowHeight(row, wrappingCellWidth(metrics, row.size(), width), measure);
  // There is at least one row here because the empty case returned early, so the unsigned
  // subtraction cannot wrap.
  height += metrics.rowSpacing * static_cast<double>(rows.size() - 1);
  return {width, std::max(0.0, height)};
}

std::vector<LayoutRect> wrappingPlacements(const WrappingMetrics& metrics, std::size_t itemCount,
                                           const LayoutRect& bounds, const MeasureChild& measure) {
  std::vector<LayoutRect> placements;
  placements.reserve(itemCount);
  double y = bounds.y;
  // Rows, cell width and row height are derived as in wrappingSize; a change to one must be made
  // in the other, or the cells would no longer fill the reported height.
  for (const IndexRange& row : wrappingRows(metrics, itemCount, bounds.width)) {
    const double cell = wrappingCellWidth(metrics, row.size(), bounds.width);
    const double height = rowHeight(row, cell, measure);
    double x = bounds.x;
    for (std::size_t i = row.lower; i < row.upper; ++i) {
      placements.push_back({x, y, cell, height});
      x += cell + metrics.spacing;
    }
    y += height + metrics.rowSpacing;
  }
  return placements;
}

}  // namespace vorna
