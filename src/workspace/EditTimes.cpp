/*
 * Finds the times that edits and cursor jumps land on. Snapping holds the time within the
 * timeline, offers it each landmark in a fixed order, and accepts the nearest only when it is
 * close enough. The jump targets scan the starts from one end and stop at the first match, so they
 * need ascending input.
 */
#include "workspace/EditTimes.hpp"

#include <cmath>

namespace vorna {
namespace {

// The nearest candidate so far; a later candidate wins only when strictly nearer.
struct NearestCandidate {
  double target = 0;
  double best = 0;
  double distance = 0;

  void offer(double candidate) {
    const double d = std::abs(candidate - target);
    if (d < distance) {
      best = candidate;
      distance = d;
    }
  }
};

}  // namespace

std::vector<double> editSnapTimes(const TimelineProject& timeline) {
  std::vector<double> times;
  times.reserve(2 + timeline.actions.size() + timeline.highlights.size() + 2 * timeline.segments.size());
  times.push_back(0);
  times.push_back(timeline.duration);
  for (const TimelineAction& action : timeline.actions) times.push_back(action.timestamp);
  for (const HighlightMarker& marker : timeline.highlights) times.push_back(marker.timestamp);
  for (const RecordingSegment& segment : timeline.segments) {
    times.push_back(segment.startTime);
    times.push_back(segment.endTime.value_or(timeline.duration));
  }
  return times;
}

double snappedEditTime(const TimelineProject& timeline, double t) {
  double clamped = t > 0 ? t : 0;
  if (timeline.duration < clamped) clamped = timeline.duration;

  // Candidate 0 is the starting best, at a distance equal to the clamped time. The offers that
  // follow must keep the order of editSnapTimes, because the earlier of two equally near landmarks
  // stays.
  NearestCandidate nearest{clamped, 0, std::abs(clamped)};
  nearest.offer(timeline.duration);
  for (const TimelineAction& action : timeline.actions) nearest.offer(action.timestamp);
  for (const HighlightMarker& marker : timeline.highlights) nearest.offer(marker.timestamp);
  for (const RecordingSegment& segment : timeline.segments) {
    nearest.offer(segment.startTime);
    nearest.offer(segment.endTime.value_or(timeline.duration));
  }
  return nearest.distance <= kEditSnapDistance ? nearest.best : clamped;
}

double frameDuration(std::int64_t framesPerSecond) {
  return 1.0 / static_cast<double>(framesPerSecond > 0 ? framesPerSecond : 1);
}

double nextSegmentStartTarget(const std::vector<double>& ascendingStarts, double cursor, double frame,
                              double duration) {
  for (double start : ascendingStarts) {
    // The one-frame margin lets repeated jumps move on when the cursor sits just short of a start.
    // With starts 0, 4 and 8 and a frame of 0.04, a cursor at 3.98 goes to 8.
    if (start > cursor + frame) return start;
  }
  return duration;
}

double previousSegmentStartTarget(const std::vector<double>& ascendingStarts, double cursor, double frame) {
  for (auto it = ascendingStarts.rbegin(); it != ascendingStarts.rend(); ++it) {
    // Likewise backwards: a cursor at 4.02 passes over 4 and goes to 0.
    if (*it < cursor - frame) return *it;
  }
  return 0;
}

}  // namespace vorna
