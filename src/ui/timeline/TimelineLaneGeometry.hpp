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

// The bar of the chunk or audio clip at position `index` of the `count` in its row, before any
// drag offset: placed by chunkBarPlacement over the zoomed content width, from the segment's
// start to its end (an open one to `timelineLength`), as high as the row.
QRectF chunkRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, const RecordingSegment& segment,
                 double timelineLength, std::size_t index, std::size_t count);

// The rectangle of the block or range at position `index` of the `count` in its row, sorted
// (TimelineLaneContent.hpp): placed by actionBlockPlacement, at least 8 wide.
QRectF blockRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, double start, double end,
                 std::size_t index, std::size_t count);

// A shape bar in its packed sub-row of the Shapes row (ShapeTimelineDrag.hpp: at least 18
// wide, at the leading edge when the display duration is 0 or less).
QRectF shapeBarRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, double trackHeight, int subRow,
                    double start, double end);
// The selected shape's trim handles at the ends of its bar: 6 wide, max(10, h - 6) high,
// vertically centred. They take presses 4 points around.
QRectF shapeTrimHandleRect(const QRectF& bar, bool isStart);
inline constexpr double kTrimHandleHitMargin = 4;

// What a press at `point` lands on.
struct LaneHit {
  enum class Kind { empty, chunk, placeholderChunk, block, groupRange, shape, trimStart, trimEnd };
  Kind kind = Kind::empty;
  const TimelineLaneRow* row = nullptr;
  std::optional<RecordingSegment> segment;
  std::optional<TimelineActionBlock> block;  // a range's: its first block, none without blocks
  std::optional<ShapeClip> shape;
};

struct LaneContent {
  const TimelineViewInputs& inputs;
  TimelineAreaScale scale;
  const TimelineLaneLayout& layout;
  const DisplayedChunks& chunks;
  const TimelineLaneContent& lanes;
};

// First match wins: a trim handle of the selected shape (grown by 4 points), a shape bar, a
// block or collapsed range, a chunk, the lane background.
LaneHit hitTestLanes(const LaneContent& content, QPointF point);

// The row under a content y, or null (the gaps between rows hold none).
const TimelineLaneRow* rowAt(const TimelineLaneLayout& layout, double y);

}  // namespace vorna
