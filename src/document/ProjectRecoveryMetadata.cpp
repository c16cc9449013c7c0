/*
 * Turns the recovery record into a JSON object and back. Both directions share the same six keys,
 * so a key renamed in only one of them makes records written here fail to decode.
 */
#include "document/ProjectRecoveryMetadata.hpp"

#include "document/DocumentBounds.hpp"
#include "document/JsonValueCoders.hpp"

namespace vorna::json {

Json Coder<ProjectRecoveryMetadata>::encode(const ProjectRecoveryMetadata& v) {
  return ObjectWriter()
      .required("projectID", v.projectID)
      .required("projectName", v.projectName)
      .required("updatedAt", v.updatedAt)
      .required("timelineDuration", v.timelineDuration)
      .required("lastKnownRecordingState", v.lastKnownRecordingState)
      .required("needsRecovery", v.needsRecovery)
      .take();
}

ProjectRecoveryMetadata Coder<ProjectRecoveryMetadata>::decode(JsonValue j) {
  const ObjectReader r(j, "ProjectRecoveryMetadata");
  ProjectRecoveryMetadata v;
  v.projectID = r.required<Uuid>("projectID");
  // The name here and the duration below are read through wrapper types and unwrapped with
  // `value`, while encode writes the plain string and number.
  v.projectName = r.required<json::BoundedName>("projectName").value;
  v.updatedAt = r.required<Date>("updatedAt");
  v.timelineDuration = r.required<json::BoundedSeconds>("timelineDuration").value;
  v.lastKnownRecordingState = r.required<RecordingState>("lastKnownRecordingState");
  v.needsRecovery = r.required<bool>("needsRecovery");
  return v;
}

}  // namespace vorna::json
