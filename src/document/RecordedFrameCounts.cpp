/*
 * Derives the missed intervals of a take from its stored counts, and converts those counts to and
 * from JSON.
 */
#include "document/RecordedFrameCounts.hpp"

#include <algorithm>

#include "document/JsonValueCoders.hpp"

namespace vorna {

std::int64_t RecordedFrameCounts::missed() const {
  // With 100 due, 90 new and 4 unchanged, 6 were missed. The floor at 0 matters because decoded
  // counts are not checked against each other: 98 new and 5 unchanged would give -3.
  return std::max<std::int64_t>(0, intervalsDue - newPictures - unchanged);
}

double RecordedFrameCounts::missedShare() const {
  // Also keeps a zero or negative count from a file out of the division.
  if (intervalsDue <= 0) return 0;
  // Converted before dividing, since integer division would turn 6 of 100 into 0 instead of 0.06.
  return static_cast<double>(missed()) / static_cast<double>(intervalsDue);
}

namespace json {

Json Coder<RecordedFrameCounts>::encode(const RecordedFrameCounts& v) {
  return ObjectWriter()
      .required("intervalsDue", v.intervalsDue)
      .required("newPictures", v.newPictures)
      .required("repeats", v.repeats)
      .required("merged", v.merged)
      .required("unchanged", v.unchanged)
      .required("capturesSkipped", v.capturesSkipped)
      .required("refused", v.refused)
      .required("late", v.late)
      .take();
}

RecordedFrameCounts Coder<RecordedFrameCounts>::decode(JsonValue j) {
  const ObjectReader r(j, "RecordedFrameCounts");
  RecordedFrameCounts v;
  v.intervalsDue = r.value<std::int64_t>("intervalsDue", 0);
  v.newPictures = r.value<std::int64_t>("newPictures", 0);
  v.repeats = r.value<std::int64_t>("repeats", 0);
  v.merged = r.value<std::int64_t>("merged", 0);
  v.unchanged = r.value<std::int64_t>("unchanged", 0);
  v.capturesSkipped = r.value<std::int64_t>("capturesSkipped", 0);
  v.refused = r.value<std::int64_t>("refused", 0);
  v.late = r.value<std::int64_t>("late", 0);
  return v;
}

}  // namespace json
}  // namespace vorna
