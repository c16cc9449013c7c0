/*
 * Adds up the lengths of silent stretches and converts a stretch to and from JSON.
 */
#include "document/SoundGap.hpp"

#include <numeric>

namespace vorna {

// The 0.0 start makes the sum run in double and gives 0 for no gaps. Overlapping gaps count twice.
double soundMissing(const std::vector<SoundGap>& gaps) {
  return std::accumulate(gaps.begin(), gaps.end(), 0.0,
                         [](double sum, const SoundGap& gap) { return sum + gap.duration; });
}

namespace json {

Json Coder<SoundGap>::encode(const SoundGap& v) {
  return ObjectWriter().required("start", v.start).required("duration", v.duration).take();
}

SoundGap Coder<SoundGap>::decode(JsonValue j) {
  const ObjectReader r(j, "SoundGap");
  return SoundGap{.start = r.required<double>("start"), .duration = r.required<double>("duration")};
}

}  // namespace json
}  // namespace vorna
