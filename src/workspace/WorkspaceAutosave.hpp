#pragma once

// What an autosave writes: the header stamped with the live workspace, and the snapshot that
// the project store turns into the package's documents. The restore owner's `autosave`
// (WorkspaceRestore.hpp) runs these and saves; they are pure so that each rule can be checked
// on its own.

#include <exception>
#include <string>

#include "document/Date.hpp"
#include "document/ProjectMetadata.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna {

inline constexpr const char* kAutosavedStatus = "Autosaved";
inline constexpr const char* kAutosaveFailedStatus = "Autosave failed";

// The status of a save that failed: "Autosave failed: " and why, as `workspaceErrorText` says
// it ("Autosave failed: No space left on device").
std::string autosaveFailedStatus(const std::exception_ptr& failure);

// Writes the live slot bindings and microphone of `state` into `header`; while the timeline
// of `state` is empty, also its live composition (once the timeline holds anything the
// header keeps the composition it had then); and `now` as `updatedAt`. The timeline's own
// `updatedAt` is left alone.
void stampAutosaveHeader(ProjectMetadata& header, const WorkspaceModelState& state, Date now);

// The snapshot of `state` as saved: its header as it stands, the timeline, the clocks, the
// view switches, the selection of action and segment, the In/Out points, the live
// composition, the recorded assets, the mute switch, and a recovery record dated with the
// header's `updatedAt` that carries the timeline's duration, the recording state and
// `needsRecovery`. Nothing else of the workspace is saved.
// `editing`: the selections and the In/Out points (kept by the editing owner).
WorkspaceAutosaveSnapshot makeAutosaveSnapshot(const WorkspaceModelState& state, const WorkspaceEditingState& editing,
                                               double playbackTime, bool needsRecovery);
WorkspaceAutosaveSnapshot makeAutosaveSnapshot(const WorkspaceState& state, bool needsRecovery);

}  // namespace vorna
