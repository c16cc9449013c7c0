/*
 * Turns times and lane rows into rectangles, and a pointer position back into the item drawn
 * there. The bar functions share one scheme: a placement helper gives x and width within the
 * content width, the scale's track start is added, and the row supplies the vertical part.
 * hitTestLanes applies these same functions to the laid-out rows, so changing one moves the hit
 * areas too. A hit copies its segment, block or shape, but its row points into the layout, which
 * must outlive it.
 */
#include "ui/timeline/TimelineLaneGeometry.hpp"

#include <algorithm>

#include "ui/timeline/ShapeTimelineDrag.hpp"
#include "ui/timeline/TimelineChunkPlacement.hpp"

namespace vorna {

// The placeholder gets a new random id on each call, so it can't be recognised by id later;
// isPlaceholder is what marks it.
DisplayedChunks displayedChunks(const TimelineViewInputs& inputs) {
  if (!inputs.segments.empty()) return {inputs.segments, false};
  const double length = inputs.timelineLength();
  if (length > 0) return {{RecordingSegment{Uuid::random(), std::nullopt, 0, length, 0}}, true};
  return {};
}

QRectF chunkRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, const RecordingSegment& segment,
                 double timelineLength, std::size_t index, std::size_t count) {
  const ChunkBarPlacement bar = chunkBarPlacement(segment.startTime, segment.effectiveEnd(timelineLength), index, count,
                                                  scale.contentWidth, scale.displayDuration);
  return {scale.trackStart() + bar.x, row.top, bar.width, row.height};
}

QRectF blockRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, double start, double end,
                 std::size_t index, std::size_t count) {
  const ChunkBarPlacement block =
      actionBlockPlacement(start, end, index, count, scale.contentWidth, scale.displayDuration);
  return {scale.trackStart() + block.x, row.top, block.width, row.height};
}

// row.height covers all packed sub-rows together, so the bar takes trackHeight instead. With
// 24-point tracks, sub-row 2 starts 2 * (24 + 8) = 64 points below the row's top.
QRectF shapeBarRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, double trackHeight, int subRow,
                    double start, double end) {
  const ShapeBarPlacement bar = shapeBarPlacement(start, end, scale.contentWidth, scale.displayDuration);
  return {scale.trackStart() + bar.x, row.top + subRow * (trackHeight + kLaneSpacing), bar.width, trackHeight};
}

// Both handles lie inside the bar's width. A bar 24 high gets handles 18 high; one 12 high gets
// 10, not 6.
QRectF shapeTrimHandleRect(const QRectF& bar, bool isStart) {
  const double height = std::max(10.0, bar.height() - 6);
  const double x = isStart ? bar.left() : bar.right() - 6;
  return {x, bar.center().y() - height / 2, 6, height};
}

// The bottom edge is exclusive: with rows at 0 to 24 and 32 to 56, y = 24 already gives null. The
// pointer is into layout.rows and dies when that vector changes.
const TimelineLaneRow* rowAt(const TimelineLaneLayout& layout, double y) {
  for (const TimelineLaneRow& row : layout.rows) {
    if (y >= row.top && y < row.top + row.height) return &row;
  }
  return nullptr;
}

namespace {

// The row is set before the search, so a miss still reports whose background was pressed, with the
// kind left empty.
LaneHit hitChunk(const LaneContent& content, const TimelineLaneRow& row, QPointF point) {
  LaneHit hit;
  hit.row = &row;
  const double length = content.inputs.timelineLength();
  if (row.kind == TimelineLaneKind::audio) {
    // Later clips lie over earlier ones where they overlap.
    const auto& clips = content.inputs.audioClips;
    for (std::size_t i = clips.size(); i-- > 0;) {
      if (chunkRect(content.scale, row, clips[i].segment, length, i, clips.size()).contains(point)) {
        hit.kind = LaneHit::Kind::chunk;
        hit.segment = clips[i].segment;
        return hit;
      }
    }
    return hit;
  }
  const auto& segments = content.chunks.segments;
  for (std::size_t i = segments.size(); i-- > 0;) {
    if (chunkRect(content.scale, row, segments[i], length, i, segments.size()).contains(point)) {
      hit.kind = content.chunks.isPlaceholder ? LaneHit::Kind::placeholderChunk : LaneHit::Kind::chunk;
      hit.segment = segments[i];
      return hit;
    }
  }
  return hit;
}

}  // namespace

namespace {

const TimelineLaneRow* shapesRow(const TimelineLaneLayout& layout) {
  for (const TimelineLaneRow& row : layout.rows) {
    if (row.kind == TimelineLaneKind::shapes) return &row;
  }
  return nullptr;
}

LaneHit hitTrimHandle(const LaneContent& content, QPointF point) {
  LaneHit hit;
  const auto& selected = content.inputs.selectedShapeID;
  const TimelineLaneRow* row = shapesRow(content.layout);
  if (!selected || row == nullptr) return hit;
  const double length = content.inputs.timelineLength();
  const auto& rows = content.lanes.shapeRows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const ShapeClip& shape : rows[i]) {
      if (shape.id != *selected) continue;
      const QRectF bar = shapeBarRect(content.scale, *row, content.layout.trackHeight, static_cast<int>(i),
                                      shape.startTime, shape.effectiveEnd(length));
      const double m = kTrimHandleHitMargin;
      // The start handle is tried first and wins where the grown areas overlap: on a bar 18 wide
      // they cover -4 to 10 and 8 to 22 from its left edge, so a press at 9 trims the start.
      for (const bool isStart : {true, false}) {
        if (shapeTrimHandleRect(bar, isStart).adjusted(-m, -m, m, m).contains(point)) {
          hit.kind = isStart ? LaneHit::Kind::trimStart : LaneHit::Kind::trimEnd;
          hit.row = row;
          hit.shape = shape;
          return hit;
        }
      }
    }
  }
  return hit;
}

}  // namespace

LaneHit hitTestLanes(const LaneContent& content, QPointF point) {
  // This also cuts off the outer hit margin of a handle that sits at the track's start.
  if (point.x() < content.scale.trackStart()) return {};
  // Handles come before the row lookup because their hit area can leave the row. For a bar from 32
  // to 56 it spans 31 to 57, and at y = 31.5 rowAt finds only the gap.
  if (LaneHit handle = hitTrimHandle(content, point); handle.kind != LaneHit::Kind::empty) return handle;
  const TimelineLaneRow* row = rowAt(content.layout, point.y());
  if (row == nullptr) return {};
  if (row->isMediaRow()) return hitChunk(content, *row, point);

  LaneHit hit;
  hit.row = row;
  const double time = content.scale.timeForOffset(point.x() - content.scale.trackStart());
  // Blocks are at least 8 points wide: look a little around the time.
  const double slack = content.scale.contentWidth > 0 ? 10 * content.scale.displayDuration / content.scale.contentWidth
                                                      : content.scale.displayDuration;
  if (row->kind == TimelineLaneKind::collapsedGroup && row->group) {
    if (const auto* ranges = content.lanes.group(*row->group)) {
      // The span only narrows the candidates; the rectangle test decides. Its indices count from
      // the start of the full list, as blockRect needs.
      const auto [first, last] = ranges->span(time - slack, time + slack);
      for (std::size_t i = last; i-- > first;) {
        const ActionGroupRange& range = ranges->items[i];
        if (blockRect(content.scale, *row, range.start, range.end, i, ranges->items.size()).contains(point)) {
          hit.kind = LaneHit::Kind::groupRange;
          if (!range.blockIDs.empty()) hit.block = range.firstBlock;
          return hit;
        }
      }
    }
    return hit;
  }
  if (row->lane) {
    if (const auto* blocks = content.lanes.lane(*row->lane)) {
      const auto [first, last] = blocks->span(time - slack, time + slack);
      // Later blocks are drawn over earlier ones.
      for (std::size_t i = last; i-- > first;) {
        const TimelineActionBlock& block = blocks->items[i];
        if (blockRect(content.scale, *row, block.startTime, block.endTime, i, blocks->items.size()).contains(point)) {
          hit.kind = LaneHit::Kind::block;
          hit.block = block;
          return hit;
        }
      }
    }
    return hit;
  }
  if (row->kind == TimelineLaneKind::shapes) {
    const double length = content.inputs.timelineLength();
    const auto& rows = content.lanes.shapeRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Minimum widths can make neighbouring bars overlap within a sub-row; going backwards lets
      // the later one win.
      for (auto it = rows[i].rbegin(); it != rows[i].rend(); ++it) {
        const QRectF bar = shapeBarRect(content.scale, *row, content.layout.trackHeight, static_cast<int>(i),
                                        it->startTime, it->effectiveEnd(length));
        if (bar.contains(point)) {
          hit.kind = LaneHit::Kind::shape;
          hit.shape = *it;
          return hit;
        }
      }
    }
  }
  return hit;
}

}  // namespace vorna
