#pragma once

// The rows of the Shapes lane: shapes packed greedily so that none overlaps another in its
// row. Pure.

#include <vector>

#include "document/ShapeClip.hpp"

namespace vorna {

// Shapes sorted by start (equal starts by creation order, stably), each put into the first
// row whose last shape ends at or before its start (touching shapes share a row), else into a
// new row. Ends are effective ends on a timeline of `timelineDuration`. Never fewer than one
// row: no shapes give one empty row.
std::vector<std::vector<ShapeClip>> shapeTimelineRows(const std::vector<ShapeClip>& shapes, double timelineDuration);

// The number of rows of shapeTimelineRows, at least 1.
int shapeRowCount(const std::vector<ShapeClip>& shapes, double timelineDuration);

}  // namespace vorna
