/*
 * Converts a project's header to and from a JSON object, member by member under fixed keys. The
 * two functions mirror each other: a key changed in only one of them makes written headers
 * unreadable or silently drops an optional value.
 */
#include "document/ProjectMetadata.hpp"

#include "document/DocumentBounds.hpp"
#include "document/JsonValueCoders.hpp"

namespace vorna::json {

Json Coder<ProjectMetadata>::encode(const ProjectMetadata& v) {
  ObjectWriter w;
  w.required("id", v.id)
      .required("createdAt", v.createdAt)
      .required("updatedAt", v.updatedAt)
      .required("projectName", v.projectName)
      .required("exportSettings", v.exportSettings)
      .required("watermarkSettings", v.watermarkSettings)
      .required("source1", v.source1)
      .required("source2", v.source2)
      .optional("audioInput", v.audioInput)
      .required("compositionState", v.compositionState);
  return w.take();
}

ProjectMetadata Coder<ProjectMetadata>::decode(JsonValue j) {
  const ObjectReader r(j, "ProjectMetadata");
  ProjectMetadata v;
  v.id = r.required<Uuid>("id");
  v.createdAt = r.required<Date>("createdAt");
  v.updatedAt = r.required<Date>("updatedAt");
  // Decoded as a BoundedName and unwrapped, while encode writes the plain string.
  v.projectName = r.required<json::BoundedName>("projectName").value;
  v.exportSettings = r.required<ExportSettings>("exportSettings");
  // The fallback applies on reading only; encode writes the watermark settings every time, so a
  // header saved again gains the key.
  v.watermarkSettings = r.value<WatermarkSettings>("watermarkSettings", WatermarkSettings::defaultState());
  v.source1 = r.required<SourceDefinition>("source1");
  v.source2 = r.required<SourceDefinition>("source2");
  v.audioInput = r.optional<AudioInputDefinition>("audioInput");
  v.compositionState = r.required<CompositionState>("compositionState");
  return v;
}

}  // namespace vorna::json
