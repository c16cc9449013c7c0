/*
 * Turns a pointer time into the gap where dragged chunks would land. Chunks holding a dragged
 * segment are set aside first, then each gap among the rest gets a marker time, and the nearest
 * marker wins. Indices count the staying chunks only, so the drop search and the marker mean the
 * same gap by the same number.
 */
#include "workspace/ChunkDrops.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {
namespace {

bool holdsAny(const RecordingSegmentExportUnit& unit, const std::set<Uuid>& ids) {
  return std::any_of(unit.segments.begin(), unit.segments.end(),
                     [&](const RecordingSegment& segment) { return ids.contains(segment.id); });
}

}  // namespace

std::vector<const RecordingSegmentExportUnit*> unitsStaying(const std::vector<RecordingSegmentExportUnit>& units,
                                                            const std::set<Uuid>& dragged) {
  // These pointers refer into `units`, so the caller's vector must outlive the result and stay
  // unchanged meanwhile.
  std::vector<const RecordingSegmentExportUnit*> staying;
  staying.reserve(units.size());
  for (const RecordingSegmentExportUnit& unit : units) {
    if (!holdsAny(unit, dragged)) staying.push_back(&unit);
  }
  return staying;
}

std::optional<double> segmentDropMarkerTime(const std::vector<const RecordingSegmentExportUnit*>& staying,
                                            std::ptrdiff_t index, double timelineDuration) {
  const auto count = static_cast<std::ptrdiff_t>(staying.size());
  if (count == 0) return 0.0;
  const std::ptrdiff_t i = std::clamp<std::ptrdiff_t>(index, 0, count);
  if (i == 0) {
    const auto range = staying.front()->timeRange(timelineDuration);
    return range ? range->start : 0.0;
  }
  if (i == count) {
    const auto range = staying.back()->timeRange(timelineDuration);
    return range ? range->end : timelineDuration;
  }
  const auto range = staying[static_cast<std::size_t>(i)]->timeRange(timelineDuration);
  if (!range) return std::nullopt;
  return range->start;
}

std::optional<std::ptrdiff_t> segmentDropIndex(const std::vector<RecordingSegmentExportUnit>& units,
                                               const std::set<Uuid>& dragged, double pointerTime,
                                               double timelineDuration) {
  if (units.size() < 2 || dragged.empty() || !std::isfinite(pointerTime)) return std::nullopt;
  const std::vector<const RecordingSegmentExportUnit*> staying = unitsStaying(units, dragged);
  // Equal sizes mean that no chunk holds a dragged id; an empty list means that every chunk does.
  if (staying.size() == units.size() || staying.empty()) return std::nullopt;
  const double t = std::min(std::max(pointerTime, 0.0), timelineDuration);

  std::optional<std::ptrdiff_t> nearest;
  double nearestDistance = 0;
  const auto count = static_cast<std::ptrdiff_t>(staying.size());
  // The bound is inclusive because n chunks have n + 1 gaps. With 0 to 4 and 4 to 10 staying, the
  // markers are 0, 4 and 10, and a pointer at 6 gives index 1.
  for (std::ptrdiff_t i = 0; i <= count; ++i) {
    const std::optional<double> marker = segmentDropMarkerTime(staying, i, timelineDuration);
    if (!marker) continue;
    const double distance = std::fabs(*marker - t);
    if (!nearest || distance < nearestDistance) {
      nearest = i;
      nearestDistance = distance;
    }
  }
  return nearest;
}

}  // namespace vorna
