#pragma once

// The timeline's painted items as the parts a screen reader reads (AccessibleParts.hpp), in
// the order of their rows: each chunk (one part over both source lanes), each audio clip,
// each action block of an expanded lane or each range of a collapsed group, and each shape
// bar. A part has its rectangle in viewport coordinates, where the lanes paint it, a name
// ("Chunk 2", "Audio clip 1", "S1 Zoom 125%", "Zoom actions", "Rectangle"), its time range in
// words as its description, and whether it is selected. The current part, where the keyboard
// stands, is the primary selected chunk, else the first selected block or shape.
// Pure: reads only the frame.

#include <vector>

#include "ui/style/AccessibleParts.hpp"
#include "ui/timeline/TimelineAreaPainter.hpp"

namespace vorna {

std::vector<AccessiblePart> timelineAccessibleParts(const TimelineAreaFrame& frame);

}  // namespace vorna
