/*
 * Cuts a stretch of time out of a timeline and closes the gap, so that what follows moves earlier
 * by the removed length. Each kind of content is rebuilt from the original timeline by its own
 * function: what lies before the cut stays, what lies after it shifts, and what straddles it is
 * trimmed or split so that both sides meet at the cut's start. Groups and volume blocks also
 * depend on the new segments, which therefore have to be built first.
 */
#include "timeline/RippleDelete.hpp"

#include <algorithm>

#include "document/SortedTimelineActions.hpp"
#include "timeline/AudioVolumeEdits.hpp"
#include "timeline/IntervalOverlaps.hpp"
#include "timeline/SegmentGroups.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {
namespace {

double clampedPercent(double percent) {
  return std::min(std::max(percent, kMinimumVolumePercent), kMaximumVolumePercent);
}

// Held at zero so that no duration turns negative. The timeline and the functions that resolve
// open ends share this calculation, so they agree on where the shortened timeline ends.
double remainingDuration(double duration, double length) { return std::max(0.0, duration - length); }

}  // namespace

TimelineProject rippleDelete(const TimelineProject& timeline, double start, double end, const CompositionState& base,
                             Date now) {
  // Bounding one side of each value is enough: a range wholly outside the timeline comes out with
  // e before s and is too short to cut.
  const double s = std::max(start, 0.0);
  const double e = std::min(end, timeline.duration);
  if (!lastsMinimumSpan(s, e)) return timeline;

  TimelineProject result = timeline;
  result.duration = remainingDuration(timeline.duration, e - s);
  result.actions = rippleDeletedActions(timeline, s, e, base);
  result.highlights = rippleDeletedHighlights(timeline, s, e);
  result.segments = rippleDeletedSegments(timeline, s, e);
  result.segmentGroups = remappedSegmentGroups(timeline.segmentGroups, result.segments);
  result.audioVolumeBlocks = rippleDeletedAudioVolumeBlocks(timeline, s, e, result.segments);
  result.shapeClips = rippleDeletedShapeClips(timeline, s, e);
  result.updatedAt = now;
  return result;
}

std::vector<TimelineAction> rippleDeletedActions(const TimelineProject& timeline, double s, double e,
                                                 const CompositionState& base) {
  const double length = e - s;
  std::vector<TimelineAction> result;
  result.reserve(timeline.actions.size() + 1);
  for (const TimelineAction& action : timeline.actions) {
    // The range is half-open. With a cut of 4-6, an action at 4 is dropped, one at 6 moves to 4
    // and one at 9 moves to 7.
    if (s <= action.timestamp && action.timestamp < e) continue;
    TimelineAction kept = action;
    if (kept.timestamp >= e) kept.timestamp -= length;
    result.push_back(std::move(kept));
  }
  // The dropped actions may have changed the composition, so a layout action at the cut restates
  // the one in force at e; without it, the material after the cut would take on the look from
  // before it. Nothing is added when the cut reaches the timeline's end, as no material follows.
  if (e < timeline.duration) {
    result.push_back({Uuid::random(), s,
                      TimelineActionType::layout(SortedTimelineActions(timeline.actions).compositionUpTo(e, base))});
  }
  // The layout action was appended last, so the stable sort leaves it behind kept actions with the
  // same timestamp, such as those moved from e to s.
  std::stable_sort(result.begin(), result.end(),
                   [](const TimelineAction& a, const TimelineAction& b) { return a.timestamp < b.timestamp; });
  return result;
}

std::vector<HighlightMarker> rippleDeletedHighlights(const TimelineProject& timeline, double s, double e) {
  std::vector<HighlightMarker> result;
  result.reserve(timeline.highlights.size());
  for (const HighlightMarker& marker : timeline.highlights) {
    // Same half-open rule as for actions, but a marker has no effect on later times, so nothing
    // has to replace the dropped ones.
    if (s <= marker.timestamp && marker.timestamp < e) continue;
    HighlightMarker kept = marker;
    if (kept.timestamp >= e) kept.timestamp -= e - s;
    result.push_back(kept);
  }
  return result;
}

std::vector<RecordingSegment> rippleDeletedSegments(const TimelineProject& timeline, double s, double e) {
  const double length = e - s;
  std::vector<RecordingSegment> result;
  result.reserve(timeline.segments.size() + 1);
  for (const RecordingSegment& segment : timeline.segments) {
    const double end = segment.effectiveEnd(timeline.duration);
    if (end <= s) {
      result.push_back(segment);
      continue;
    }
    if (segment.startTime >= e) {
      RecordingSegment shifted = segment;
      shifted.startTime -= length;
      // An open segment stays open when shifted; its end then follows from the new duration.
      if (shifted.endTime) *shifted.endTime -= length;
      result.push_back(std::move(shifted));
      continue;
    }
    const bool hasHead = segment.startTime < s;
    // A head too short to keep is dropped, yet hasHead stays true, so the tail still takes a fresh
    // id. The segment's own id passes to the tail only when the cut removes the segment's start.
    if (hasHead && lastsMinimumSpan(segment.startTime, s)) {
      RecordingSegment head = segment;
      head.endTime = s;
      result.push_back(std::move(head));
    }
    if (end > e) {
      RecordingSegment tail;
      tail.id = hasHead ? Uuid::random() : segment.id;
      tail.sourceSegmentID = segment.mediaSegmentID();
      tail.startTime = s;
      tail.endTime = end - length;
      // The media start advances by the whole distance from the segment's start to the end of the
      // cut, so that the tail plays the same material as before. A segment over 2-10 with media
      // start 1, cut at 4-6, leaves a head over 2-4 and a tail over 4-8 with media start 1 + (6 -
      // 2) = 5.
      tail.mediaStartTime = segment.mediaStartTime + (e - segment.startTime);
      if (lastsMinimumSpan(tail.startTime, *tail.endTime)) result.push_back(std::move(tail));
    }
  }
  return result;
}

// Works in two stages: the blocks become plain spans in the new time, without their segment, and
// are then handed out to the new segments they overlap. The old segment ids cannot simply be
// carried over, because the tail of a split segment has a new id.
std::vector<AudioVolumeBlock> rippleDeletedAudioVolumeBlocks(const TimelineProject& timeline, double s, double e,
                                                             const std::vector<RecordingSegment>& newSegments) {
  const double length = e - s;
  const double newDuration = remainingDuration(timeline.duration, length);
  struct Span {
    TimeSpan time;
    double percent;
  };
  std::vector<Span> spans;
  spans.reserve(timeline.audioVolumeBlocks.size() + 1);
  const auto addSpan = [&spans](double start, double end, double percent) {
    if (lastsMinimumSpan(start, end)) spans.push_back({{start, end}, percent});
  };
  for (const AudioVolumeBlock& block : timeline.audioVolumeBlocks) {
    if (block.endTime <= s) {
      addSpan(block.startTime, block.endTime, block.volumePercent);
    } else if (block.startTime >= e) {
      addSpan(block.startTime - length, block.endTime - length, block.volumePercent);
    } else {
      // A block may leave a piece on either side. A block over 3-9 cut at 4-6 gives 3-4 and 4-7;
      // normalisation joins them again if one segment holds both, but not if the cut split that
      // segment.
      if (block.startTime < s) addSpan(block.startTime, s, block.volumePercent);
      if (block.endTime > e)
        addSpan(s, std::min(block.endTime - length, timeline.duration - length), block.volumePercent);
    }
  }

  // This list runs parallel to spans, and segmentTimes to newSegments, so the indices in a pair
  // address both lists of each kind. Skipping an entry in one would attach volumes to the wrong
  // segment.
  std::vector<TimeSpan> spanTimes;
  spanTimes.reserve(spans.size());
  for (const Span& span : spans) spanTimes.push_back(span.time);
  std::vector<TimeSpan> segmentTimes;
  segmentTimes.reserve(newSegments.size());
  for (const RecordingSegment& segment : newSegments)
    segmentTimes.push_back({segment.startTime, segment.effectiveEnd(newDuration)});

  std::vector<AudioVolumeBlock> result;
  // A span lying over several segments yields one block for each, trimmed to that segment.
  for (const OverlapPair& pair : overlappingPairs(spanTimes, segmentTimes)) {
    const Span& span = spans[pair.first];
    const TimeSpan& segment = segmentTimes[pair.second];
    const double overlapStart = std::max(segment.start, span.time.start);
    const double overlapEnd = std::min(segment.end, span.time.end);
    if (!lastsMinimumSpan(overlapStart, overlapEnd)) continue;
    result.push_back(
        {Uuid::random(), newSegments[pair.second].id, overlapStart, overlapEnd, clampedPercent(span.percent)});
  }
  return normalizedAudioVolumeBlocks(std::move(result));
}

std::vector<ShapeClip> rippleDeletedShapeClips(const TimelineProject& timeline, double s, double e) {
  const double length = e - s;
  const double newDuration = remainingDuration(timeline.duration, length);
  // Measured against the new duration, because the pieces already lie in the shortened timeline.
  const auto longEnough = [newDuration](const ShapeClip& piece) {
    const double end = piece.effectiveEnd(newDuration);
    return lastsMinimumSpan(piece.startTime, end);
  };
  std::vector<ShapeClip> result;
  result.reserve(timeline.shapeClips.size() + 1);
  for (const ShapeClip& shape : timeline.shapeClips) {
    const double end = shape.effectiveEnd(timeline.duration);
    if (end <= s) {
      result.push_back(shape);
      continue;
    }
    if (shape.startTime >= e) {
      ShapeClip shifted = shape;
      shifted.startTime -= length;
      // A shape linked to the timeline's end takes the new duration itself, not its stored end
      // moved back.
      shifted.endTime =
          shape.endBehavior == ShapeEndBehavior::linkedToTimelineEnd ? newDuration : shape.endTime - length;
      result.push_back(std::move(shifted));
      continue;
    }
    const bool hasHead = shape.startTime < s;
    if (hasHead) {
      ShapeClip head = shape;
      head.endTime = s;
      // The head ends at the cut, so it must not keep a link to the timeline's end. The tail below
      // keeps the shape's own end behaviour.
      head.endBehavior = ShapeEndBehavior::fixed;
      if (longEnough(head)) result.push_back(std::move(head));
    }
    if (end > e) {
      ShapeClip tail = shape;
      // Only one piece may keep the id: the head if the shape began before the cut, otherwise the
      // tail.
      if (hasHead) tail.id = Uuid::random();
      tail.startTime = s;
      tail.endTime = end - length;
      if (longEnough(tail)) result.push_back(std::move(tail));
    }
  }
  return result;
}

}  // namespace vorna
