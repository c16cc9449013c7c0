#pragma once

// The saved state of an open project: the project document (header and timeline) with the
// workspace around it (recording state, clocks, view toggles, selection, edit range, live
// composition), every recorded file and the recovery record. Built on every autosave and
// handed whole to the package storage; the only persistent home of the audio assets and
// of the workspace fields.

#include <optional>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/CompositionState.hpp"
#include "document/Json.hpp"
#include "document/ProjectMetadata.hpp"
#include "document/ProjectRecoveryMetadata.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/RecordingState.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"

namespace vorna {

struct WorkspaceAutosaveSnapshot {
  ProjectMetadata metadata;
  TimelineProject timeline;
  RecordingState recordingState = RecordingState::idle;  // the workspace state when taken
  double elapsedTime = 0;                                // the recording clock, seconds
  double playbackTime = 0;                               // the playback cursor, seconds
  bool isSafeZonesVisible = true;
  bool isTransitionPreviewVisible = true;
  bool isRecordCountdownEnabled = true;
  std::optional<Uuid> selectedActionID;
  std::optional<Uuid> selectedSegmentID;
  std::optional<double> editRangeStart;  // the In point of the timeline's edit range
  std::optional<double> editRangeEnd;    // the Out point
  CompositionState compositionState;     // the live composition
  std::vector<RawRecordingAsset> rawAssets;
  std::vector<AudioRecordingAsset> audioAssets;
  bool isAudioMuted = false;  // the mute toggle of timeline playback
  ProjectRecoveryMetadata recovery;

  friend bool operator==(const WorkspaceAutosaveSnapshot&, const WorkspaceAutosaveSnapshot&) = default;
};

namespace json {
// Reading, in member order: `metadata`, `timeline`, `recordingState`, `elapsedTime`,
// `playbackTime` and `isSafeZonesVisible` are required; `isTransitionPreviewVisible` and
// `isRecordCountdownEnabled` read as true when missing; the selection and the edit range as
// none; `compositionState` as a copy of the decoded `metadata.compositionState`; the asset
// lists as empty; `isAudioMuted` as false; `recovery` is required. A failure anywhere inside
// fails the whole snapshot.
//
// Writing writes all seventeen members; only the selection and edit range are omitted when
// empty (the asset lists are written even when empty).
template <>
struct Coder<WorkspaceAutosaveSnapshot> {
  static Json encode(const WorkspaceAutosaveSnapshot& value);
  static WorkspaceAutosaveSnapshot decode(JsonValue j);
};

// The tree `Coder` writes for `value`, but with the given trees of its metadata and raw
// assets and null as its timeline: for a writer that nests a timeline text written before,
// without a copy of the snapshot's lists.
Json encodeWorkspaceAroundTimeline(const WorkspaceAutosaveSnapshot& value, Json metadata, Json rawAssets);
}  // namespace json

}  // namespace vorna
