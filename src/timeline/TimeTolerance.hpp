#pragma once

// The time rules every timeline edit shares. Times are seconds as doubles.

#include <cmath>

namespace vorna {

// Two timeline times whose difference is at most this count as the same instant.
inline constexpr double kTimeTolerance = 0.0001;

// The shortest span an edit keeps or makes: shorter spans are dropped or refused, a span of
// exactly this length is kept. Compare a span with it only through `lastsMinimumSpan`.
inline constexpr double kMinimumSpan = 0.05;

// Whether two times count as the same instant.
inline bool sameTime(double a, double b) {
  const double difference = a - b;
  return difference <= kTimeTolerance && -difference <= kTimeTolerance;
}

// Whether the span from `start` to `end` lasts the minimum span. A span short of it by no more
// than the tolerance counts as lasting it: 12.35 - 12.30 is 0.049999999999998934 in doubles,
// and a range that looks like 0.05 s must act as one. False for a reversed span and for NaN.
inline bool lastsMinimumSpan(double start, double end) { return end - start >= kMinimumSpan - kTimeTolerance; }

// How many frames at `fps` it takes to show `duration`: ceil(duration x fps), where a
// duration past a frame's end by no more than the tolerance needs no frame more. A chunk
// from 1.2 to 1.6 s lasts 0.40000000000000013 s and is 12 frames at 30 fps, not
// ceil(12.000000000000004). Zero or less for a duration within the tolerance of zero.
inline double framesCovering(double duration, double fps) { return std::ceil((duration - kTimeTolerance) * fps); }

// The index of the frame at `fps` that shows at `time`: floor(time x fps), where a time short
// of a frame's start by no more than the tolerance is on that frame (0.7 s at 30 fps is
// frame 21, not floor(20.999999999999996)).
inline double frameShowingAt(double time, double fps) { return std::floor((time + kTimeTolerance) * fps); }

}  // namespace vorna
