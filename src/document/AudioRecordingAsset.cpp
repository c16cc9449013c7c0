/*
 * Converts the record of one microphone file to JSON and back, field by field. Both directions
 * spell out the same keys, so a key renamed in one must be renamed in the other for saved records
 * to read back.
 */
#include "document/AudioRecordingAsset.hpp"

#include "document/JsonValueCoders.hpp"

namespace vorna::json {

Json Coder<AudioRecordingAsset>::encode(const AudioRecordingAsset& v) {
  return ObjectWriter()
      .required("id", v.id)
      .optional("segmentID", v.segmentID)
      .required("inputID", v.inputID)
      .required("inputName", v.inputName)
      .required("relativePath", v.relativePath)
      .required("createdAt", v.createdAt)
      .optional("duration", v.duration)
      .optional("soundGaps", v.soundGaps.empty() ? std::nullopt : std::optional(v.soundGaps))
      .take();
}

AudioRecordingAsset Coder<AudioRecordingAsset>::decode(JsonValue j) {
  const ObjectReader r(j, "AudioRecordingAsset");
  AudioRecordingAsset v;
  v.id = r.required<Uuid>("id");
  v.segmentID = r.optional<Uuid>("segmentID");
  v.inputID = r.required<std::string>("inputID");
  v.inputName = r.required<std::string>("inputName");
  v.relativePath = r.required<std::string>("relativePath");
  v.createdAt = r.required<Date>("createdAt");
  v.duration = r.optional<double>("duration");
  // The catch covers the gaps alone: an unreadable list costs only the list, while a decoding
  // error in a field above still fails the whole record.
  try {
    v.soundGaps = r.value<std::vector<SoundGap>>("soundGaps", {});
  } catch (const DecodingError&) {
    v.soundGaps.clear();
  }
  return v;
}

}  // namespace vorna::json
