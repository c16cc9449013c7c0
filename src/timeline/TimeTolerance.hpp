#pragma once

// The time rules every timeline edit shares. Times are seconds as doubles.

namespace vorna {

// Two timeline times whose difference is at most this count as the same instant.
inline constexpr double kTimeTolerance = 0.0001;

// The shortest span an edit keeps or makes: shorter spans are dropped or refused, a span of
// exactly this length is kept.
inline constexpr double kMinimumSpan = 0.05;

// Whether two times count as the same instant.
inline bool sameTime(double a, double b) {
  const double difference = a - b;
  return difference <= kTimeTolerance && -difference <= kTimeTolerance;
}

}  // namespace vorna
