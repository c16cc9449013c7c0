#pragma once

// What the workspace derives from its two slot bindings: which kinds of source are bound,
// the binding an offered source gives a slot, and whether a bound source is unavailable.
// Pure functions of their arguments; the sources owner calls them with the current bindings.

#include <optional>
#include <set>
#include <vector>

#include "document/CaptureSourceOption.hpp"
#include "document/SourceDefinition.hpp"
#include "document/SourceID.hpp"

namespace vorna {

// Whether either binding is a display or window source.
bool hasScreenSource(const SourceDefinition& source1, const SourceDefinition& source2);
// Whether either binding is a window source.
bool hasWindowSource(const SourceDefinition& source1, const SourceDefinition& source2);
// Whether either binding is a camera.
bool hasCameraSource(const SourceDefinition& source1, const SourceDefinition& source2);
// The slots bound to a camera.
std::set<SourceID> cameraSourceIDs(const SourceDefinition& source1, const SourceDefinition& source2);
// source1 when it is a window source, else source2 when it is one, else none.
std::optional<SourceID> firstWindowSourceID(const SourceDefinition& source1, const SourceDefinition& source2);

// The binding of `slot` to `option`: kind, name and identifying fields from the option, no
// raw file, and the mute and visibility switches of the slot's `current` binding.
SourceDefinition bindingForOption(const CaptureSourceOption& option, SourceID slot, const SourceDefinition& current);

// Whether a slot's source cannot be shown: its preview is marked unavailable, or the options
// are loaded and none of them is what the slot is bound to (CaptureSourceOption::matches).
// An unbound slot, or one checked before any option was loaded, is available.
bool isSourceUnavailable(SourceID slot, const SourceDefinition& binding, const std::set<SourceID>& unavailable,
                         const std::vector<CaptureSourceOption>& options);

}  // namespace vorna
