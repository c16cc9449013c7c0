#pragma once

// Where a chunk bar, an audio clip, an action block or a collapsed group's range sits on its
// track, by time and by its position in the lane: x = W * clamp(t / D, 0, 1) for its start and end, 2 points taken from
// each end so that neighbours that touch in time keep 4 points between them, except at the outer ends of the first and
// last bar of the lane, which reach the track's edges. A bar is never narrower than 2 points, a block or range never
// narrower than 8. Pure; nothing fails: a display duration of 0 or less puts every bar at the leading edge, and times
// or widths that are not finite count as 0.

#include <cstddef>

namespace vorna {

struct ChunkBarPlacement {
  double x = 0;  // from the track's leading edge, before any drag offset
  double width = 2;

  friend bool operator==(const ChunkBarPlacement&, const ChunkBarPlacement&) = default;
};

inline constexpr double kChunkBarGap = 2;
inline constexpr double kChunkBarMinimumWidth = 2;
inline constexpr double kActionBlockMinimumWidth = 8;

// The bar of [start, end] at position `index` of `count` bars on a track `trackWidth` wide
// that shows `displayDuration` seconds.
ChunkBarPlacement chunkBarPlacement(double start, double end, std::size_t index, std::size_t count, double trackWidth,
                                    double displayDuration);
// The same placement with the blocks' 8-point minimum width.
ChunkBarPlacement actionBlockPlacement(double start, double end, std::size_t index, std::size_t count,
                                       double trackWidth, double displayDuration);

}  // namespace vorna
