/*
 * Converts one video asset record to and from a JSON object. Encoding and decoding must agree on
 * each key and on which are optional; a failed read ends the decoding, except for the frame
 * counts.
 */
#include "document/RawRecordingAsset.hpp"

#include "document/JsonValueCoders.hpp"

namespace vorna::json {

Json Coder<RawRecordingAsset>::encode(const RawRecordingAsset& v) {
  return ObjectWriter()
      .required("id", v.id)
      .required("sourceID", v.sourceID)
      .optional("segmentID", v.segmentID)
      .required("kind", v.kind)
      .required("relativePath", v.relativePath)
      .required("createdAt", v.createdAt)
      .optional("duration", v.duration)
      .optional("sourceAspectRatio", v.sourceAspectRatio)
      .optional("frameCounts", v.frameCounts)
      .take();
}

RawRecordingAsset Coder<RawRecordingAsset>::decode(JsonValue j) {
  const ObjectReader r(j, "RawRecordingAsset");
  RawRecordingAsset v;
  v.id = r.required<Uuid>("id");
  v.sourceID = r.required<SourceID>("sourceID");
  v.segmentID = r.optional<Uuid>("segmentID");
  v.kind = r.required<SourceKind>("kind");
  v.relativePath = r.required<std::string>("relativePath");
  v.createdAt = r.required<Date>("createdAt");
  v.duration = r.optional<double>("duration");
  v.sourceAspectRatio = r.optional<double>("sourceAspectRatio");
  // This read has its own catch because the counts are an object with a decoder of its own.
  // Members absent from it become 0 there and raise nothing, so absence alone does not cost the
  // counts.
  try {
    v.frameCounts = r.optional<RecordedFrameCounts>("frameCounts");
  } catch (const DecodingError&) {
    v.frameCounts = std::nullopt;
  }
  return v;
}

}  // namespace vorna::json
