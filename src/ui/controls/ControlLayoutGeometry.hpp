#pragma once

// The geometry of the control center's two row layouts, as pure functions over measured
// children (the QLayouts EqualHeightHStack and EqualWidthWrappingHStack place real widgets
// with them; tests and benchmarks call them directly).
//
// Equal-height row: every child gets the same width, (W - spacing × (n - 1)) / n and never
// less than 0, and the full height, which is the tallest child's height at that width.
// Without a proposed width W is the plain sum of the children's natural widths (the
// spacing is not added to it).
//
// Equal-width wrapping rows: as many cells per row as fit without a cell becoming narrower
// than `minimumItemWidth`, the rest wrapped onto further rows; a short last row shares the
// full width among its fewer cells. A width below one cell still gives one column, whose
// cells are then wider than the bounds; there are never more columns than items.
//
// No proposed width (none, or not finite) asks for the natural size. Every result is
// defined for any input: no children, zero, negative or tiny widths, and spacings that make
// the column arithmetic meaningless (spacing + minimum width of 0 or less gives one column).

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace vorna {

struct LayoutSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LayoutSize&, const LayoutSize&) = default;
};

struct LayoutRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// A half-open range of child indices: [lower, upper).
struct IndexRange {
  std::size_t lower = 0;
  std::size_t upper = 0;
  std::size_t size() const { return upper - lower; }
  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// Measures child `index` under a proposed width (none: its natural size).
using MeasureChild = std::function<LayoutSize(std::size_t index, std::optional<double> proposedWidth)>;

// -- Equal-height row --

// The common width of n items sharing `width` with `spacing` between them; 0 without items.
double equalHeightItemWidth(std::size_t itemCount, double width, double spacing);
LayoutSize equalHeightRowSize(std::size_t itemCount, double spacing, std::optional<double> proposedWidth,
                              const MeasureChild& measure);
// The rectangle of each child in `bounds`, in order.
std::vector<LayoutRect> equalHeightRowPlacements(std::size_t itemCount, double spacing, const LayoutRect& bounds);

// -- Equal-width wrapping rows --

struct WrappingMetrics {
  double spacing = 8;            // between the cells of a row
  double rowSpacing = 8;         // between rows
  double minimumItemWidth = 48;  // the narrowest cell
};

// Cells per row for `itemCount` items in `width`: at least 1, at most the item count.
std::size_t wrappingColumnCount(const WrappingMetrics& metrics, std::size_t itemCount, double width);
// The rows for `width`; none without items.
std::vector<IndexRange> wrappingRows(const WrappingMetrics& metrics, std::size_t itemCount, double width);
// The cell width of a row of `rowItemCount` items in `width`: at least the minimum item width
// (and never negative); 0 for an empty row.
double wrappingCellWidth(const WrappingMetrics& metrics, std::size_t rowItemCount, double width);
LayoutSize wrappingSize(const WrappingMetrics& metrics, std::size_t itemCount, std::optional<double> proposedWidth,
                        const MeasureChild& measure);
// The rectangle of each child in `bounds`, in order; cells of one row share the row's height.
std::vector<LayoutRect> wrappingPlacements(const WrappingMetrics& metrics, std::size_t itemCount,
                                           const LayoutRect& bounds, const MeasureChild& measure);

}  // namespace vorna
