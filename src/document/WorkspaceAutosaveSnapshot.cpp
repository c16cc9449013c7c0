/*
 * Converts the autosave snapshot to a JSON object and back. Both writers pass through one helper
 * that lists the members, so for the same snapshot they give the same keys and differ only in the
 * trees handed in. Reading fills a default snapshot field by field, and the metadata has to come
 * before the composition that falls back on it.
 */
#include "document/WorkspaceAutosaveSnapshot.hpp"

#include <utility>

#include "document/JsonValueCoders.hpp"

namespace vorna::json {

namespace {

// Every member, with the trees of the three largest supplied by the callers.
Json encodeSnapshot(const WorkspaceAutosaveSnapshot& v, Json metadata, Json timeline, Json rawAssets) {
  // The members added with `raw` come from the arguments, not from `v`, and are moved in to spare
  // a copy of large trees.
  return ObjectWriter()
      .raw("metadata", std::move(metadata))
      .raw("timeline", std::move(timeline))
      .required("recordingState", v.recordingState)
      .required("elapsedTime", v.elapsedTime)
      .required("playbackTime", v.playbackTime)
      .required("isSafeZonesVisible", v.isSafeZonesVisible)
      .required("isTransitionPreviewVisible", v.isTransitionPreviewVisible)
      .required("isRecordCountdownEnabled", v.isRecordCountdownEnabled)
      .optional("selectedActionID", v.selectedActionID)
      .optional("selectedSegmentID", v.selectedSegmentID)
      .optional("editRangeStart", v.editRangeStart)
      .optional("editRangeEnd", v.editRangeEnd)
      .required("compositionState", v.compositionState)
      .raw("rawAssets", std::move(rawAssets))
      .required("audioAssets", v.audioAssets)
      .required("isAudioMuted", v.isAudioMuted)
      .required("recovery", v.recovery)
      .take();
}

}  // namespace

Json Coder<WorkspaceAutosaveSnapshot>::encode(const WorkspaceAutosaveSnapshot& v) {
  return encodeSnapshot(v, encodeValue(v.metadata), encodeValue(v.timeline), encodeValue(v.rawAssets));
}

Json encodeWorkspaceAroundTimeline(const WorkspaceAutosaveSnapshot& v, Json metadata, Json rawAssets) {
  // The null keeps the "timeline" key in the object; `v.timeline` is not read at all, while the
  // audio assets and the other small members are still encoded from `v`.
  return encodeSnapshot(v, std::move(metadata), nullptr, std::move(rawAssets));
}

WorkspaceAutosaveSnapshot Coder<WorkspaceAutosaveSnapshot>::decode(JsonValue j) {
  const ObjectReader r(j, "WorkspaceAutosaveSnapshot");
  WorkspaceAutosaveSnapshot v;
  v.metadata = r.required<ProjectMetadata>("metadata");
  v.timeline = r.required<TimelineProject>("timeline");
  v.recordingState = r.required<RecordingState>("recordingState");
  v.elapsedTime = r.required<double>("elapsedTime");
  v.playbackTime = r.required<double>("playbackTime");
  v.isSafeZonesVisible = r.required<bool>("isSafeZonesVisible");
  // The fallbacks for missing switches repeat the struct's own defaults; change both together, or
  // a new snapshot and a document lacking the key will disagree.
  v.isTransitionPreviewVisible = r.value<bool>("isTransitionPreviewVisible", true);
  v.isRecordCountdownEnabled = r.value<bool>("isRecordCountdownEnabled", true);
  v.selectedActionID = r.optional<Uuid>("selectedActionID");
  v.selectedSegmentID = r.optional<Uuid>("selectedSegmentID");
  v.editRangeStart = r.optional<double>("editRangeStart");
  v.editRangeEnd = r.optional<double>("editRangeEnd");
  // Uses the metadata decoded above. Moved ahead of that line, a document without this key would
  // get a default composition instead of the project's own.
  v.compositionState = r.value<CompositionState>("compositionState", v.metadata.compositionState);
  v.rawAssets = r.value<std::vector<RawRecordingAsset>>("rawAssets", {});
  v.audioAssets = r.value<std::vector<AudioRecordingAsset>>("audioAssets", {});
  v.isAudioMuted = r.value<bool>("isAudioMuted", false);
  v.recovery = r.required<ProjectRecoveryMetadata>("recovery");
  return v;
}

}  // namespace vorna::json
