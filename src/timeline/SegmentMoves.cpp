/*
 * Reorders chunks and carries the timed items along with their segments. movingSegments settles
 * the new chunk order, lays the segments end to end and records one remap per kept segment. The
 * four remapping functions then read the old timeline together with those remaps, cut or select
 * the items by old time, and shift them to new time. Group pruning comes last, since it needs the
 * finished segment list. Actions and highlights are points found by binary search, while volume
 * blocks and shapes are spans matched through overlappingPairs.
 */
#include "timeline/SegmentMoves.hpp"

#include <algorithm>
#include <cmath>

#include "document/SortedTimelineActions.hpp"
#include "timeline/ActionTimeOrder.hpp"
#include "timeline/AudioVolumeEdits.hpp"
#include "timeline/IntervalOverlaps.hpp"
#include "timeline/SegmentExportUnits.hpp"
#include "timeline/SegmentGroups.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {
namespace {

// The inner max lifts a percent that is too low and the outer min lowers one that is too high, so
// a stored 250 becomes 200.
double clampedPercent(double percent) {
  return std::min(std::max(percent, kMinimumVolumePercent), kMaximumVolumePercent);
}

// The positions into `timestamps` (already ascending) of the instants inside the remap's old
// range, ascending by position in `listOrder`. `timestamps[i]` belongs to the item at
// `listOrder[i]` of its list.
std::vector<std::size_t> itemsInside(const std::vector<double>& timestamps, const std::vector<std::size_t>& listOrder,
                                     const SegmentTimeRemap& remap) {
  const auto first = std::lower_bound(timestamps.begin(), timestamps.end(), remap.oldStart);
  // Using lower_bound for both ends makes the range half-open: an item exactly at `oldStart` is
  // inside, one exactly at `oldEnd` is not.
  const auto last = std::lower_bound(first, timestamps.end(), remap.oldEnd);
  std::vector<std::size_t> inside;
  inside.reserve(static_cast<std::size_t>(last - first));
  for (auto it = first; it != last; ++it)
    inside.push_back(listOrder[static_cast<std::size_t>(it - timestamps.begin())]);
  // The search yields time order; sorting the positions restores list order, which later decides
  // between items with equal timestamps.
  std::sort(inside.begin(), inside.end());
  return inside;
}

// The old span of every segment that has a remap, by index into `segments`; an empty span
// for the others, which so overlap nothing.
std::vector<TimeSpan> remappedSpans(const std::vector<RecordingSegment>& segments, const SegmentTimeRemaps& remaps) {
  // The result runs parallel to `segments`, so an index in an overlap pair can be used directly on
  // the segment list.
  std::vector<TimeSpan> spans(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto remap = remaps.find(segments[i].id);
    if (remap != remaps.end()) spans[i] = {remap->second.oldStart, remap->second.oldEnd};
  }
  return spans;
}

}  // namespace

TimelineProject movingSegments(const TimelineProject& timeline, const std::unordered_set<Uuid>& segmentIDs,
                               std::ptrdiff_t toUnitIndex, const CompositionState& base, Date now) {
  if (segmentIDs.empty()) return timeline;
  // `moved` and `order` hold pointers into this vector, so it must stay alive and unchanged until
  // the segments are laid out.
  const std::vector<RecordingSegmentExportUnit> units = segmentMoveUnits(timeline);
  if (units.empty()) return timeline;

  std::vector<const RecordingSegmentExportUnit*> moved;
  std::vector<const RecordingSegmentExportUnit*> order;
  for (const RecordingSegmentExportUnit& unit : units) {
    // One selected segment is enough to take its whole chunk along.
    const bool moves = std::any_of(unit.segments.begin(), unit.segments.end(),
                                   [&segmentIDs](const RecordingSegment& s) { return segmentIDs.contains(s.id); });
    (moves ? moved : order).push_back(&unit);
  }
  if (moved.empty()) return timeline;
  const auto remainingCount = static_cast<std::ptrdiff_t>(order.size());
  // The index counts the chunks that stay. With chunks A, B, C, D, moving B to index 2 inserts it
  // into A, C, D and gives A, C, B, D.
  const std::ptrdiff_t insertAt = std::clamp<std::ptrdiff_t>(toUnitIndex, 0, remainingCount);
  order.insert(order.begin() + insertAt, moved.begin(), moved.end());

  std::vector<RecordingSegment> segments;
  SegmentTimeRemaps remaps;
  remaps.reserve(timeline.segments.size());
  double cursor = 0;
  for (const RecordingSegmentExportUnit* unit : order) {
    for (const RecordingSegment& segment : unit->segments) {
      const double end = segment.effectiveEnd(timeline.duration);
      const double length = end - segment.startTime;
      // Skipping here, before the remap is stored and the cursor advances, means a dropped segment
      // leaves no gap and no item is carried by it.
      if (!lastsMinimumSpan(segment.startTime, end)) continue;
      remaps.insert_or_assign(segment.id, SegmentTimeRemap{segment.startTime, end, cursor});
      RecordingSegment placed = segment;
      placed.startTime = cursor;
      placed.endTime = cursor + length;
      segments.push_back(std::move(placed));
      // Starting each segment at the previous one's end closes old gaps. If [6, 9) is placed
      // before [0, 4), they become [0, 3) and [3, 7), and the cursor ends at 7.
      cursor += length;
    }
  }

  const std::vector<std::size_t> oldOrder = timelineOrder(timeline.segments);
  // The sizes are compared first because std::equal takes its length from `segments` and would
  // otherwise read past a shorter `oldOrder`. A dropped segment makes the sizes differ, so the
  // move goes ahead even if the rest kept their order.
  const bool sameOrder =
      segments.size() == oldOrder.size() && std::equal(segments.begin(), segments.end(), oldOrder.begin(),
                                                       [&timeline](const RecordingSegment& placed, std::size_t old) {
                                                         return placed.id == timeline.segments[old].id;
                                                       });
  if (sameOrder) return timeline;

  TimelineProject result = timeline;
  result.segments = std::move(segments);
  // This step and the next three take the old `timeline`, not `result`, because the remaps' old
  // ranges are in old time.
  result.actions = remappedActions(timeline, remaps, base);
  result.highlights = remappedHighlights(timeline, remaps);
  result.audioVolumeBlocks = remappedAudioVolumeBlocks(timeline, remaps);
  result.shapeClips = remappedShapeClips(timeline, remaps, cursor);
  // Pruning must read `result.segments`: it already holds the new order, and the local `segments`
  // has been moved from. A group whose members are no longer neighbours is dropped here.
  result.segmentGroups = remappedSegmentGroups(timeline.segmentGroups, result.segments);
  result.updatedAt = now;
  return result;
}

// Builds two parallel lists, timestamps in ascending order and the matching positions in
// `actions`, so each segment finds its actions by binary search. The new layout action at each
// segment's start replaces the composition that earlier actions would have built up, since a
// different segment may now precede it.
std::vector<TimelineAction> remappedActions(const TimelineProject& timeline, const SegmentTimeRemaps& remaps,
                                            const CompositionState& base) {
  const std::vector<TimelineAction>& actions = timeline.actions;
  const SortedTimelineActions sorted(actions);
  std::vector<std::size_t> listOrder;
  std::vector<double> timestamps;
  listOrder.reserve(sorted.size());
  timestamps.reserve(sorted.size());
  for (const SortedTimelineAction& entry : sorted) {
    listOrder.push_back(entry.index);
    timestamps.push_back(entry.action.timestamp);
  }

  // The segments in ascending start order, so the compositions at their starts come from
  // one running fold rather than an evaluation per segment.
  const std::vector<std::size_t> segmentOrder = timelineOrder(timeline.segments);
  std::vector<double> starts;
  starts.reserve(segmentOrder.size());
  for (std::size_t index : segmentOrder) starts.push_back(timeline.segments[index].startTime);
  // `compositions[position]` belongs to `segmentOrder[position]`. The loop below must therefore
  // walk `segmentOrder`, counting skipped segments too, or layouts would land on the wrong
  // segments.
  const std::vector<CompositionState> compositions = sorted.compositionsUpTo(starts, base);

  // Collected in sequence order, which is the tie-breaker of the final sort.
  std::vector<TimelineAction> collected;
  collected.reserve(actions.size() + remaps.size());
  for (std::size_t position = 0; position < segmentOrder.size(); ++position) {
    const RecordingSegment& segment = timeline.segments[segmentOrder[position]];
    const auto found = remaps.find(segment.id);
    if (found == remaps.end()) continue;
    const SegmentTimeRemap& remap = found->second;
    // Collected before the segment's own actions, so an action at the very start of the segment
    // has the same new time but sorts after the layout and still applies on top of it.
    collected.push_back({Uuid::random(), remap.newStart, TimelineActionType::layout(compositions[position])});
    for (std::size_t actionIndex : itemsInside(timestamps, listOrder, remap)) {
      TimelineAction action = actions[actionIndex];
      action.timestamp = remap.mapped(action.timestamp);
      collected.push_back(std::move(action));
    }
  }
  // Segments were visited in old order, so their new times may run backwards until this sort.
  return sortedByTimeThenInputOrder(std::move(collected));
}

// Sorts indices by timestamp to allow the binary search while leaving the stored list alone. A
// highlight at 12 in a segment that went from 10 to 2 lands at 2 + (12 - 10) = 4.
std::vector<HighlightMarker> remappedHighlights(const TimelineProject& timeline, const SegmentTimeRemaps& remaps) {
  const std::vector<HighlightMarker>& highlights = timeline.highlights;
  std::vector<std::size_t> listOrder(highlights.size());
  for (std::size_t i = 0; i < listOrder.size(); ++i) listOrder[i] = i;
  std::stable_sort(listOrder.begin(), listOrder.end(), [&highlights](std::size_t a, std::size_t b) {
    return highlights[a].timestamp < highlights[b].timestamp;
  });
  std::vector<double> timestamps;
  timestamps.reserve(listOrder.size());
  for (std::size_t index : listOrder) timestamps.push_back(highlights[index].timestamp);

  std::vector<HighlightMarker> result;
  for (const RecordingSegment& segment : timeline.segments) {
    const auto found = remaps.find(segment.id);
    if (found == remaps.end()) continue;
    for (std::size_t index : itemsInside(timestamps, listOrder, found->second)) {
      HighlightMarker marker = highlights[index];
      marker.timestamp = found->second.mapped(marker.timestamp);
      result.push_back(marker);
    }
  }
  // Needed because segments are visited in list order, which need not match their new order in
  // time.
  std::stable_sort(result.begin(), result.end(),
                   [](const HighlightMarker& a, const HighlightMarker& b) { return a.timestamp < b.timestamp; });
  return result;
}

std::vector<AudioVolumeBlock> remappedAudioVolumeBlocks(const TimelineProject& timeline,
                                                        const SegmentTimeRemaps& remaps) {
  const std::vector<AudioVolumeBlock>& blocks = timeline.audioVolumeBlocks;
  std::vector<TimeSpan> blockSpans;
  blockSpans.reserve(blocks.size());
  for (const AudioVolumeBlock& block : blocks) blockSpans.push_back({block.startTime, block.endTime});

  std::vector<AudioVolumeBlock> result;
  // Segments are passed first, so `pair.first` indexes segments and `pair.second` blocks.
  for (const OverlapPair& pair : overlappingPairs(remappedSpans(timeline.segments, remaps), blockSpans)) {
    const RecordingSegment& segment = timeline.segments[pair.first];
    // The lookup finds an entry for every pair, since a segment without a remap has an empty span
    // and so overlaps nothing.
    const SegmentTimeRemap& remap = remaps.at(segment.id);
    const AudioVolumeBlock& block = blocks[pair.second];
    // The cut is made in old time and then mapped. A block 8 to 12 over a segment that went from
    // [4, 10) to start 0 is cut to 8 to 10 and becomes 4 to 6.
    const double overlapStart = std::max(remap.oldStart, block.startTime);
    const double overlapEnd = std::min(remap.oldEnd, block.endTime);
    if (!lastsMinimumSpan(overlapStart, overlapEnd)) continue;
    result.push_back({block.id, segment.id, remap.mapped(overlapStart), remap.mapped(overlapEnd),
                      clampedPercent(block.volumePercent)});
  }
  return normalizedAudioVolumeBlocks(std::move(result));
}

std::vector<ShapeClip> remappedShapeClips(const TimelineProject& timeline, const SegmentTimeRemaps& remaps,
                                          double newDuration) {
  const double oldDuration = timeline.duration;
  const std::vector<ShapeClip>& shapes = timeline.shapeClips;
  std::vector<TimeSpan> shapeSpans;
  shapeSpans.reserve(shapes.size());
  for (const ShapeClip& shape : shapes) shapeSpans.push_back({shape.startTime, shape.effectiveEnd(oldDuration)});

  std::vector<ShapeClip> result;
  std::vector<bool> hasPiece(shapes.size(), false);
  // The arguments are the other way round from the volume blocks: here `pair.first` is the shape
  // and `pair.second` the segment.
  for (const OverlapPair& pair : overlappingPairs(shapeSpans, remappedSpans(timeline.segments, remaps))) {
    const ShapeClip& shape = shapes[pair.first];
    const SegmentTimeRemap& remap = remaps.at(timeline.segments[pair.second].id);
    const double overlapStart = std::max(remap.oldStart, shape.startTime);
    const double overlapEnd = std::min(remap.oldEnd, shape.effectiveEnd(oldDuration));
    if (!lastsMinimumSpan(overlapStart, overlapEnd)) continue;
    ShapeClip piece = shape;
    // The flag is kept per shape and set after the minimum-span test, so an overlap too short to
    // keep does not use up the original id.
    if (hasPiece[pair.first]) piece.id = Uuid::random();
    hasPiece[pair.first] = true;
    piece.startTime = remap.mapped(overlapStart);
    piece.endTime = remap.mapped(overlapEnd);
    // Both ends must match. On a timeline of 10 with [0, 6) and [6, 10) swapped, a linked shape
    // from 5 gives 9 to 10, which did not end at the old duration, and 0 to 4, which misses the
    // new one. Both become fixed.
    const bool staysLinked = shape.endBehavior == ShapeEndBehavior::linkedToTimelineEnd &&
                             sameTime(overlapEnd, oldDuration) && sameTime(piece.endTime, newDuration);
    piece.endBehavior = staysLinked ? ShapeEndBehavior::linkedToTimelineEnd : ShapeEndBehavior::fixed;
    result.push_back(std::move(piece));
  }
  // Pieces arrive as the overlap pairs do, not by new start. `creationOrder` decides between
  // shapes that start together.
  std::stable_sort(result.begin(), result.end(), [](const ShapeClip& a, const ShapeClip& b) {
    if (a.startTime != b.startTime) return a.startTime < b.startTime;
    return a.creationOrder < b.creationOrder;
  });
  return result;
}

}  // namespace vorna
