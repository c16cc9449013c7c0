/*
 * Writes a segment group as a JSON object and reads it back, with both keys required each way; an
 * empty or repeating identifier list is not rejected here.
 */
#include "document/RecordingSegmentGroup.hpp"

#include "document/JsonValueCoders.hpp"

namespace vorna::json {

Json Coder<RecordingSegmentGroup>::encode(const RecordingSegmentGroup& v) {
  return ObjectWriter().required("id", v.id).required("segmentIDs", v.segmentIDs).take();
}

RecordingSegmentGroup Coder<RecordingSegmentGroup>::decode(JsonValue j) {
  const ObjectReader r(j, "RecordingSegmentGroup");
  RecordingSegmentGroup v;
  v.id = r.required<Uuid>("id");
  v.segmentIDs = r.required<std::vector<Uuid>>("segmentIDs");
  return v;
}

}  // namespace vorna::json
