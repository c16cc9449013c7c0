#pragma once

#include <string>

#include "document/Date.hpp"
#include "document/Json.hpp"
#include "document/RecordingState.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// The record, written beside every save, of whether the project is to be offered for
// recovery the next time it is opened.
struct ProjectRecoveryMetadata {
  Uuid projectID;           // the `id` of the project's metadata
  std::string projectName;  // the name at the time of writing
  Date updatedAt;           // time of the save that wrote the record
  double timelineDuration = 0;
  RecordingState lastKnownRecordingState = RecordingState::idle;
  // Set by the workspace on every autosave (true while capture runs) and by the package
  // storage when it falls back to an older or partial state.
  bool needsRecovery = false;

  friend bool operator==(const ProjectRecoveryMetadata&, const ProjectRecoveryMetadata&) = default;
};

namespace json {
// All six members are always written and all are required on reading.
template <>
struct Coder<ProjectRecoveryMetadata> {
  static Json encode(const ProjectRecoveryMetadata& value);
  static ProjectRecoveryMetadata decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
