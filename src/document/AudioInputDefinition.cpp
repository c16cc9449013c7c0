/*
 * Turns a microphone's id and display name into a JSON object and back; both keys are required, so
 * neither has a fallback when decoding.
 */
#include "document/AudioInputDefinition.hpp"

namespace vorna::json {

Json Coder<AudioInputDefinition>::encode(const AudioInputDefinition& v) {
  return ObjectWriter().required("id", v.id).required("displayName", v.displayName).take();
}

AudioInputDefinition Coder<AudioInputDefinition>::decode(JsonValue j) {
  const ObjectReader r(j, "AudioInputDefinition");
  return {r.required<std::string>("id"), r.required<std::string>("displayName")};
}

}  // namespace vorna::json
