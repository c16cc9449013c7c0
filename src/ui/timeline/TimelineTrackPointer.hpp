#pragma once

// The lane area's own pointer rules, apart from the lanes' controls. A press, move or release
// on the media band (from the top of Source 1 to the bottom of the last media row, the gaps
// between them included) at a time that a displayed chunk covers belongs to the chunks:
// the lane area neither seeks nor completes a range there, also on the Audio row where a
// chunk has no audio clip. Anywhere else on the lanes a press seeks. Pure.

#include <QPointF>

#include "ui/timeline/TimelineLaneGeometry.hpp"

namespace vorna {

// Whether `point` (lane-content coordinates) lies on a displayed chunk of the media band.
bool liesOnChunk(const LaneContent& content, QPointF point);

}  // namespace vorna
