#pragma once

// The header of a project: identity, dates, name, the two slot bindings, the microphone,
// the composition shown while the timeline is still empty, and the export and watermark
// settings. Written alone as the project document and again inside the workspace snapshot.

#include <optional>
#include <string>

#include "document/AudioInputDefinition.hpp"
#include "document/CompositionState.hpp"
#include "document/Date.hpp"
#include "document/ExportSettings.hpp"
#include "document/Json.hpp"
#include "document/SourceDefinition.hpp"
#include "document/Uuid.hpp"
#include "document/WatermarkSettings.hpp"

namespace vorna {

struct ProjectMetadata {
  Uuid id;
  Date createdAt;  // set once, when the project is created
  Date updatedAt;  // the last saved change
  std::string projectName;
  ExportSettings exportSettings;
  WatermarkSettings watermarkSettings;
  SourceDefinition source1 = SourceDefinition::placeholder(SourceID::source1);
  SourceDefinition source2 = SourceDefinition::placeholder(SourceID::source2);
  std::optional<AudioInputDefinition> audioInput;  // none: no microphone chosen
  // The live composition of a project whose timeline has no content yet.
  CompositionState compositionState;

  friend bool operator==(const ProjectMetadata&, const ProjectMetadata&) = default;
};

namespace json {
// Every member is required except `watermarkSettings` (missing: the default watermark) and
// `audioInput` (missing: none). A failure anywhere inside fails the whole header.
template <>
struct Coder<ProjectMetadata> {
  static Json encode(const ProjectMetadata& value);
  static ProjectMetadata decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
