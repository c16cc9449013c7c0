/*
 * Maps a start and end time to a left edge and a width in points; both entry points share one
 * calculation and differ only in the minimum width they pass.
 */
#include "ui/timeline/TimelineChunkPlacement.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

namespace {

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

double xOf(double time, double trackWidth, double displayDuration) {
  // The negated comparison also catches NaN, which `displayDuration <= 0` would let through.
  if (!(displayDuration > 0) || !std::isfinite(displayDuration)) return 0;
  return trackWidth * std::clamp(finiteOrZero(time) / displayDuration, 0.0, 1.0);
}

ChunkBarPlacement placement(double start, double end, std::size_t index, std::size_t count, double trackWidth,
                            double displayDuration, double minimumWidth) {
  const double W = std::max(0.0, finiteOrZero(trackWidth));
  const double xStart = xOf(start, W, displayDuration);
  const double xEnd = xOf(end, W, displayDuration);
  const double leadingGap = index == 0 ? 0 : kChunkBarGap;
  const double trailingGap = index + 1 >= count ? 0 : kChunkBarGap;
  const double left = xStart + leadingGap;
  // For a middle bar with W = 100 and D = 10, times 2 to 3 give x = 22 and width 28 - 22 = 6;
  // times 2 to 2.1 give 19 - 22 = -3, which the minimum replaces.
  return {left, std::max(minimumWidth, (xEnd - trailingGap) - left)};
}

}  // namespace

ChunkBarPlacement chunkBarPlacement(double start, double end, std::size_t index, std::size_t count, double trackWidth,
                                    double displayDuration) {
  return placement(start, end, index, count, trackWidth, displayDuration, kChunkBarMinimumWidth);
}

ChunkBarPlacement actionBlockPlacement(double start, double end, std::size_t index, std::size_t count,
                                       double trackWidth, double displayDuration) {
  return placement(start, end, index, count, trackWidth, displayDuration, kActionBlockMinimumWidth);
}

}  // namespace vorna
