#pragma once

// The workspace's own switches (safe zones, transition preview, the record countdown, the
// microphone's mute) live in workspace.json and its backup alone. When a package opens from a
// fallback because those documents do not decode (a file cut short by a full disk, a crash
// mid-copy, damage in the middle), the switches are taken from what their text still holds
// rather than put back to their defaults: the documents are written with their keys in
// ascending order, so the switches come before the large members and survive most cuts.

#include <optional>
#include <string_view>
#include <vector>

#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

struct WorkspaceSwitches {
  std::optional<bool> isSafeZonesVisible;
  std::optional<bool> isTransitionPreviewVisible;
  std::optional<bool> isRecordCountdownEnabled;
  std::optional<bool> isAudioMuted;
};

// The switches that the text of a workspace document holds as members of its top-level
// object, read up to where the text breaks off or stops being JSON; each is none when it is
// not there (or not a boolean). A repeated member counts by its last value.
WorkspaceSwitches salvageWorkspaceSwitches(std::string_view text);

// Sets each switch of `snapshot` to the first value that `salvaged` holds for it (newest
// document first); a switch that none holds stays as it is.
void applySalvagedSwitches(WorkspaceAutosaveSnapshot& snapshot, const std::vector<WorkspaceSwitches>& salvaged);

}  // namespace vorna
