#pragma once

// The timeline's painted items as the parts a screen reader reads (AccessibleParts.hpp), in
// the order of their rows: each chunk (one part over both source lanes), each audio clip,
// each action block of an expanded lane or each range of a collapsed group, and each shape
// bar. A part has its rectangle in viewport coordinates, where the lanes paint it, a name
// ("Chunk 2", "Audio clip 1", "S1 Zoom 125%", "Zoom actions", "Rectangle"), its time range in
// words as its description, and whether it is selected. The current part, where the keyboard
// stands, is the primary selected chunk, else the first selected block or shape.
// A selectable part has the press action, which selects it as a click does, and every part
// of an editable timeline the action "Move playhead here", which seeks to its start.
// Pure: reads only the frame.

#include <optional>
#include <vector>

#include "ui/style/AccessibleParts.hpp"
#include "ui/timeline/TimelineAreaPainter.hpp"

namespace vorna {

inline const QString kMovePlayheadHereAction = QStringLiteral("Move playhead here");

std::vector<AccessiblePart> timelineAccessibleParts(const TimelineAreaFrame& frame);

// What the part keyed `key` stands for: the chunk or audio clip's segment, the block (a
// collapsed range's first block), or the shape, and the time it starts; none for a key
// that is not among the parts.
struct TimelinePartTarget {
  double start = 0;
  std::optional<RecordingSegment> segment;
  std::optional<TimelineActionBlock> block;
  std::optional<ShapeClip> shape;
};
std::optional<TimelinePartTarget> timelinePartTarget(const TimelineAreaFrame& frame, const QString& key);

}  // namespace vorna
