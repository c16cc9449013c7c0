#pragma once

// Where the lanes put things, in the coordinates of the scrolled lane content (x from the
// content's left edge, so the track starts at L + 8; y from the top of the lanes): the
// chunks of the media rows, the blocks of the action rows, the bars of the Shapes rows. The
// painter draws these rectangles and the pointer handling hit-tests the same ones. Pure.

#include <QRectF>
#include <optional>
#include <string>
#include <vector>

#include "document/RecordingSegment.hpp"
#include "document/ShapeClip.hpp"
#include "timeline/TimelineActionBlock.hpp"
#include "ui/timeline/TimelineLaneContent.hpp"
#include "ui/timeline/TimelineLaneSet.hpp"
#include "ui/timeline/TimelineScale.hpp"
#include "ui/timeline/TimelineViewInputs.hpp"

namespace vorna {

// The chunks drawn on the source lanes: the timeline's segments, or while it has none but a
// length above 0 one placeholder from 0 to that length (for display only: it takes no
// selection and no drag), or nothing.
struct DisplayedChunks {
  std::vector<RecordingSegment> segments;
  bool isPlaceholder = false;
};
DisplayedChunks displayedChunks(const TimelineViewInputs& inputs);

// A chunk's rectangle in a row: from its start to its end (an open one to the timeline's
// length), inset by 1 point at each end, at least 2 wide.
QRectF chunkRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, double start, double end);

// A block's rectangle: 2 points in from each end, at least 8 wide.
QRectF blockRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, double start, double end);

// A shape bar in its packed sub-row of the Shapes row.
QRectF shapeBarRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, double trackHeight, int subRow,
                    double start, double end);

// What a press at `point` lands on.
struct LaneHit {
  enum class Kind { empty, chunk, placeholderChunk, block, groupRange, shape };
  Kind kind = Kind::empty;
  const TimelineLaneRow* row = nullptr;
  std::optional<RecordingSegment> segment;
  std::optional<TimelineActionBlock> block;
  std::optional<ShapeClip> shape;
};

struct LaneContent {
  const TimelineViewInputs& inputs;
  TimelineAreaScale scale;
  const TimelineLaneLayout& layout;
  const DisplayedChunks& chunks;
  const TimelineLaneContent& lanes;
};

LaneHit hitTestLanes(const LaneContent& content, QPointF point);

// The row under a content y, or null (the gaps between rows hold none).
const TimelineLaneRow* rowAt(const TimelineLaneLayout& layout, double y);

}  // namespace vorna
