#pragma once

#include <vector>

#include "document/Json.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// A set of adjacent segments that move and export together, in order. Nothing checks that
// the identifiers name segments of the timeline.
struct RecordingSegmentGroup {
  Uuid id;
  std::vector<Uuid> segmentIDs;

  friend bool operator==(const RecordingSegmentGroup&, const RecordingSegmentGroup&) = default;
};

namespace json {
template <>
struct Coder<RecordingSegmentGroup> {
  static Json encode(const RecordingSegmentGroup& value);
  static RecordingSegmentGroup decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
