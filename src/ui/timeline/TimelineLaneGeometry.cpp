#include "ui/timeline/TimelineLaneGeometry.hpp"

#include <algorithm>

namespace vorna {

DisplayedChunks displayedChunks(const TimelineViewInputs& inputs) {
  if (!inputs.segments.empty()) return {inputs.segments, false};
  const double length = inputs.timelineLength();
  if (length > 0) return {{RecordingSegment{Uuid::random(), std::nullopt, 0, length, 0}}, true};
  return {};
}

QRectF chunkRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, double start, double end) {
  const double x0 = scale.xForTime(start) + 1;
  const double x1 = std::max(x0 + 2, scale.xForTime(end) - 1);
  return {x0, row.top, x1 - x0, row.height};
}

QRectF blockRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, double start, double end) {
  const double x0 = scale.xForTime(start) + 2;
  const double x1 = std::max(x0 + 8, scale.xForTime(end) - 2);
  return {x0, row.top, x1 - x0, row.height};
}

QRectF shapeBarRect(const TimelineAreaScale& scale, const TimelineLaneRow& row, double trackHeight, int subRow,
                    double start, double end) {
  const double x0 = scale.xForTime(start);
  const double x1 = std::max(x0 + 8, scale.xForTime(end));
  return {x0, row.top + subRow * (trackHeight + kLaneSpacing), x1 - x0, trackHeight};
}

const TimelineLaneRow* rowAt(const TimelineLaneLayout& layout, double y) {
  for (const TimelineLaneRow& row : layout.rows) {
    if (y >= row.top && y < row.top + row.height) return &row;
  }
  return nullptr;
}

namespace {

LaneHit hitChunk(const LaneContent& content, const TimelineLaneRow& row, QPointF point) {
  LaneHit hit;
  hit.row = &row;
  const double length = content.inputs.timelineLength();
  if (row.kind == TimelineLaneKind::audio) {
    for (const AudioTimelineClip& clip : content.inputs.audioClips) {
      const RecordingSegment& s = clip.segment;
      if (chunkRect(content.scale, row, s.startTime, s.effectiveEnd(length)).contains(point)) {
        hit.kind = LaneHit::Kind::chunk;
        hit.segment = s;
        return hit;
      }
    }
    return hit;
  }
  // Later chunks lie over earlier ones where overlapping segments are drawn.
  const auto& segments = content.chunks.segments;
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (chunkRect(content.scale, row, it->startTime, it->effectiveEnd(length)).contains(point)) {
      hit.kind = content.chunks.isPlaceholder ? LaneHit::Kind::placeholderChunk : LaneHit::Kind::chunk;
      hit.segment = *it;
      return hit;
    }
  }
  return hit;
}

}  // namespace

LaneHit hitTestLanes(const LaneContent& content, QPointF point) {
  const TimelineLaneRow* row = rowAt(content.layout, point.y());
  if (row == nullptr || point.x() < content.scale.trackStart()) return {};
  if (row->isMediaRow()) return hitChunk(content, *row, point);

  LaneHit hit;
  hit.row = row;
  const double time = content.scale.timeForOffset(point.x() - content.scale.trackStart());
  // Blocks are at least 8 points wide: look a little around the time.
  const double slack = content.scale.contentWidth > 0 ? 10 * content.scale.displayDuration / content.scale.contentWidth
                                                      : content.scale.displayDuration;
  if (row->kind == TimelineLaneKind::collapsedGroup && row->group) {
    if (const auto* ranges = content.lanes.group(*row->group)) {
      const auto [first, last] = ranges->span(time - slack, time + slack);
      for (std::size_t i = first; i < last; ++i) {
        const ActionGroupRange& range = ranges->items[i];
        if (blockRect(content.scale, *row, range.start, range.end).contains(point)) {
          hit.kind = LaneHit::Kind::groupRange;
          hit.block = range.firstBlock;
          return hit;
        }
      }
    }
    return hit;
  }
  if (row->lane) {
    if (const auto* blocks = content.lanes.lane(*row->lane)) {
      const auto [first, last] = blocks->span(time - slack, time + slack);
      for (std::size_t i = first; i < last; ++i) {
        const TimelineActionBlock& block = blocks->items[i];
        if (blockRect(content.scale, *row, block.startTime, block.endTime).contains(point)) {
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
      for (const ShapeClip& shape : rows[i]) {
        const QRectF bar = shapeBarRect(content.scale, *row, content.layout.trackHeight, static_cast<int>(i),
                                        shape.startTime, shape.effectiveEnd(length));
        if (bar.contains(point)) {
          hit.kind = LaneHit::Kind::shape;
          hit.shape = shape;
          return hit;
        }
      }
    }
  }
  return hit;
}

}  // namespace vorna
