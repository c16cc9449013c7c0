#include "ui/timeline/TimelineLaneGeometry.hpp"

#include <algorithm>
#include <map>

#include "timeline/TimeTolerance.hpp"
#include "ui/timeline/ShapeTimelineRows.hpp"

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

std::vector<const TimelineActionBlock*> blocksOfLane(const std::vector<TimelineActionBlock>& blocks,
                                                     const TimelineActionLane& lane) {
  std::vector<const TimelineActionBlock*> result;
  for (const TimelineActionBlock& block : blocks) {
    if (block.lane == lane) result.push_back(&block);
  }
  return result;
}

std::vector<ActionGroupRange> actionGroupRanges(const std::vector<TimelineActionBlock>& blocks,
                                                TimelineActionLaneGroup group) {
  const auto lanes = groupLanes(group);
  std::vector<ActionGroupRange> ranges;
  std::map<Uuid, std::size_t> bySegment;
  for (const TimelineActionBlock& block : blocks) {
    if (!(block.lane == lanes[0] || block.lane == lanes[1])) continue;
    auto [it, inserted] = bySegment.try_emplace(block.segmentID, ranges.size());
    if (inserted) ranges.push_back({block.startTime, block.endTime, {}});
    ActionGroupRange& range = ranges[it->second];
    range.start = std::min(range.start, block.startTime);
    range.end = std::max(range.end, block.endTime);
    range.blocks.push_back(&block);
  }
  std::erase_if(ranges, [](const ActionGroupRange& r) { return !(r.end - r.start >= kMinimumSpan); });
  std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  return ranges;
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
  const auto& blocks = content.inputs.actionBlocks;
  if (row->kind == TimelineLaneKind::collapsedGroup && row->group) {
    for (const ActionGroupRange& range : actionGroupRanges(blocks, *row->group)) {
      if (!range.blocks.empty() && blockRect(content.scale, *row, range.start, range.end).contains(point)) {
        hit.kind = LaneHit::Kind::groupRange;
        hit.block = *range.blocks.front();
        return hit;
      }
    }
    return hit;
  }
  if (row->lane) {
    for (const TimelineActionBlock* block : blocksOfLane(blocks, *row->lane)) {
      if (blockRect(content.scale, *row, block->startTime, block->endTime).contains(point)) {
        hit.kind = LaneHit::Kind::block;
        hit.block = *block;
        return hit;
      }
    }
    return hit;
  }
  if (row->kind == TimelineLaneKind::shapes) {
    const double length = content.inputs.timelineLength();
    const auto rows = shapeTimelineRows(content.inputs.shapes, length);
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
