/*
 * Converts a recording segment to and from JSON, with the times carried over as they stand:
 * nothing here checks that the end follows the start.
 */
#include "document/RecordingSegment.hpp"

#include "document/JsonValueCoders.hpp"

namespace vorna::json {

Json Coder<RecordingSegment>::encode(const RecordingSegment& v) {
  return ObjectWriter()
      .required("id", v.id)
      .optional("sourceSegmentID", v.sourceSegmentID)
      .required("startTime", v.startTime)
      .optional("endTime", v.endTime)
      .required("mediaStartTime", v.mediaStartTime)
      .take();
}

RecordingSegment Coder<RecordingSegment>::decode(JsonValue j) {
  const ObjectReader r(j, "RecordingSegment");
  RecordingSegment v;
  v.id = r.required<Uuid>("id");
  v.sourceSegmentID = r.optional<Uuid>("sourceSegmentID");
  v.startTime = r.required<double>("startTime");
  v.endTime = r.optional<double>("endTime");
  // More lenient than encode, which always writes this member: a segment without it still loads,
  // with media starting at 0.
  v.mediaStartTime = r.value<double>("mediaStartTime", 0);
  return v;
}

}  // namespace vorna::json
