#pragma once

// A package's workspace.json read for the project list: the whole text is checked to be
// JSON, and the snapshot is decoded by its usual strict rules (see Json.hpp) except for the
// timeline's actions, the largest part by far, which are only checked to be an array and
// are left out. What a summary shows (metadata, duration, segments, raw assets, recovery
// record) is decoded exactly as by `json::decodeDocument<WorkspaceAutosaveSnapshot>`.

#include <string_view>

#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

// The snapshot with an empty `timeline.actions`. Throws json::DecodingError when the text is
// not JSON or the snapshot without its actions does not decode.
WorkspaceAutosaveSnapshot decodeWorkspaceSummaryDocument(std::string_view text);

}  // namespace vorna
