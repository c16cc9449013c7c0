/*
 * Cuts the span of one export unit out of a timeline and moves what it finds so that the span
 * begins at 0. The constructor does the costly part once, sorting the actions and building a span
 * index each for volume blocks and shapes. These indexes hold positions in the stored lists of
 * `timeline_`, so they stay right only while that timeline is unchanged. `chunk` only reads this
 * state: it searches by time, restores stored order, then copies, clips and shifts the items.
 */
#include "export/ExportChunkPlanner.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "timeline/TimeTolerance.hpp"

namespace vorna {

// Trusts the unit's order: the first and last segments are taken as they stand, with no search for
// the earliest start or latest end. A first start of 12 and a last end of 20 give 8. A NaN length
// fails the comparison and becomes 0.
double chunkExportDuration(const RecordingSegmentExportUnit& unit, double timelineDuration) {
  if (unit.segments.empty()) return 0;
  const double length = unit.segments.back().effectiveEnd(timelineDuration) - unit.segments.front().startTime;
  return length > 0 ? length : 0;
}

// The two lists are parallel: `ends[i]` closes the span that `starts[i]` opens.
ExportChunkPlanner::SpanIndex ExportChunkPlanner::makeIndex(std::vector<double> starts, std::vector<double> ends) {
  SpanIndex index;
  index.byStart.resize(starts.size());
  std::iota(index.byStart.begin(), index.byStart.end(), std::size_t{0});
  // NaN starts sort last and overlap nothing (every comparison with them is false).
  std::stable_sort(index.byStart.begin(), index.byStart.end(), [&](std::size_t a, std::size_t b) {
    // Without these two lines NaN would compare equivalent to every start, which breaks the strict
    // weak ordering that the sort requires.
    if (std::isnan(starts[a])) return false;
    if (std::isnan(starts[b])) return true;
    return starts[a] < starts[b];
  });
  // Ends 9, 4, 12 give running ends 9, 9, 12. The sequence never falls, as the binary search in
  // `overlapping` needs, and a NaN end leaves it unchanged.
  double running = -INFINITY;
  for (std::size_t i : index.byStart) {
    index.starts.push_back(starts[i]);
    index.ends.push_back(ends[i]);
    if (ends[i] > running) running = ends[i];
    index.runningEnd.push_back(running);
  }
  return index;
}

std::vector<std::size_t> ExportChunkPlanner::SpanIndex::overlapping(double s, double e) const {
  std::vector<std::size_t> found;
  // Before the first position whose running end passes s, no span can reach into [s, e).
  auto first = std::partition_point(runningEnd.begin(), runningEnd.end(), [&](double end) { return !(end > s); });
  // The running end only rules out a prefix, so each candidate's own end is still tested. For
  // spans 0-9, 2-4 and 10-12 and a query of 5 to 11, the walk starts at the first, skips the
  // second (4 is not past 5) and takes the third.
  for (auto i = static_cast<std::size_t>(first - runningEnd.begin()); i < starts.size() && starts[i] < e; ++i)
    if (ends[i] > s) found.push_back(byStart[i]);
  std::sort(found.begin(), found.end());
  return found;
}

// `actions_` is built from the member, since the parameter has been moved from by then; this
// relies on `timeline_` being declared before `actions_`.
ExportChunkPlanner::ExportChunkPlanner(TimelineProject timeline)
    : timeline_(std::move(timeline)), actions_(timeline_.actions) {
  std::vector<double> starts, ends;
  for (const AudioVolumeBlock& block : timeline_.audioVolumeBlocks) {
    starts.push_back(block.startTime);
    ends.push_back(block.endTime);
  }
  volumeBlocks_ = makeIndex(std::move(starts), std::move(ends));
  // A moved-from vector has unspecified contents, so both are emptied before they are filled
  // again.
  starts.clear();
  ends.clear();
  for (const ShapeClip& shape : timeline_.shapeClips) {
    starts.push_back(shape.startTime);
    ends.push_back(shape.effectiveEnd(timeline_.duration));
  }
  shapes_ = makeIndex(std::move(starts), std::move(ends));
}

ExportChunk ExportChunkPlanner::chunk(const RecordingSegmentExportUnit& unit, const ProjectMetadata& metadata,
                                      Date now) const {
  ExportChunk chunk{TimelineProject::empty(), metadata};
  if (unit.segments.empty()) return chunk;

  const double duration = chunkExportDuration(unit, timeline_.duration);
  const double s = unit.segments.front().startTime;
  const double e = s + duration;
  TimelineProject& out = chunk.timeline;
  out.id = timeline_.id;
  out.createdAt = timeline_.createdAt;
  out.updatedAt = now;
  out.duration = duration;

  // Actions in [s, e): found in time order, given back in stored order.
  std::vector<std::size_t> actionIndices;
  // Both bounds use the same search, which makes the range half-open: with a span of 10 to 15, an
  // action at 10 is in and one at 15 is out.
  for (auto it = actions_.firstAtOrAfter(s), end = actions_.firstAtOrAfter(e); it != end; ++it)
    actionIndices.push_back(it->index);
  std::sort(actionIndices.begin(), actionIndices.end());
  out.actions.reserve(actionIndices.size());
  for (std::size_t i : actionIndices) {
    TimelineAction action = timeline_.actions[i];
    action.timestamp = std::max(0.0, action.timestamp - s);
    out.actions.push_back(std::move(action));
  }

  for (std::size_t i : volumeBlocks_.overlapping(s, e)) {
    const AudioVolumeBlock& block = timeline_.audioVolumeBlocks[i];
    const double a = std::max(s, block.startTime);
    const double b = std::min(e, block.endTime);
    // A block of zero length inside the span passes the overlap search, and is dropped here.
    if (!(b > a)) continue;
    AudioVolumeBlock clipped = block;
    clipped.startTime = a - s;
    clipped.endTime = b - s;
    clipped.volumePercent = std::clamp(block.volumePercent, 0.0, 200.0);
    out.audioVolumeBlocks.push_back(clipped);
  }

  for (std::size_t i : shapes_.overlapping(s, e)) {
    const ShapeClip& shape = timeline_.shapeClips[i];
    const double a = std::max(s, shape.startTime);
    const double b = std::min(e, shape.effectiveEnd(timeline_.duration));
    if (!lastsMinimumSpan(a, b)) continue;
    ShapeClip clipped = shape;
    clipped.startTime = a - s;
    clipped.endTime = b - s;
    // `b` is at most `e`, so the test holds when the shape reaches or passes the chunk's end, or
    // stops short of it by no more than the tolerance.
    const bool linked = shape.endBehavior == ShapeEndBehavior::linkedToTimelineEnd && std::abs(b - e) <= kTimeTolerance;
    clipped.endBehavior = linked ? ShapeEndBehavior::linkedToTimelineEnd : ShapeEndBehavior::fixed;
    out.shapeClips.push_back(clipped);
  }

  out.segments.reserve(unit.segments.size());
  for (const RecordingSegment& segment : unit.segments) {
    RecordingSegment shifted = segment;
    shifted.startTime = std::max(0.0, segment.startTime - s);
    shifted.endTime = segment.effectiveEnd(timeline_.duration) - s;
    out.segments.push_back(shifted);
  }

  // An action stamped exactly at `s` counts towards this base and is also in the chunk's own
  // action list.
  chunk.metadata.compositionState = actions_.compositionUpTo(s, metadata.compositionState);
  return chunk;
}

ExportChunk makeExportChunk(const TimelineProject& timeline, const RecordingSegmentExportUnit& unit,
                            const ProjectMetadata& metadata, Date now) {
  return ExportChunkPlanner(timeline).chunk(unit, metadata, now);
}

}  // namespace vorna
