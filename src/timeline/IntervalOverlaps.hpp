#pragma once

// Which spans of one list overlap which spans of another, found by one sweep instead of
// testing every pair. The segment operations use it to cut volume blocks and shapes to the
// segments they lie over.

#include <cstddef>
#include <vector>

namespace vorna {

// A half-open span [start, end) of timeline seconds.
struct TimeSpan {
  double start = 0;
  double end = 0;

  friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

// One overlapping pair: an index into the first list and one into the second.
struct OverlapPair {
  std::size_t first = 0;
  std::size_t second = 0;
  friend bool operator==(const OverlapPair&, const OverlapPair&) = default;
};

// Every pair of spans, one from each list, that share a stretch of positive length
// (max(starts) < min(ends)). Spans that are empty or reversed (end <= start) or hold NaN
// overlap nothing. The pairs come sorted by `first`, then by `second`. Costs a sort of both
// lists plus the number of pairs found.
std::vector<OverlapPair> overlappingPairs(const std::vector<TimeSpan>& first, const std::vector<TimeSpan>& second);

}  // namespace vorna
