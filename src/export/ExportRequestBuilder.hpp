#pragma once

#include <filesystem>
#include <optional>

#include "document/ExportSettings.hpp"
#include "document/ProjectPackagePaths.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "export/ExportRenderRequest.hpp"

namespace vorna {

// The export settings a run commits for `preset`: its pixel size, 30 frames per second,
// "H.264", and `baseName` as the last export name.
ExportSettings committedExportSettings(ExportPreset preset, std::optional<std::string> baseName);

// The request of a full export of the project in `snapshot`, as the workspace builds it:
// the whole timeline, the header, both asset lists and the mute flag copied; every asset's
// file located through `paths` (an asset whose path does not resolve inside the package gets
// no URL, and the renderer treats its file as missing); the custom watermark's URL only when
// its path resolves and a file exists there.
ExportRenderRequest makeFullExportRequest(const WorkspaceAutosaveSnapshot& snapshot, const ProjectPackagePaths& paths,
                                          std::filesystem::path outputURL);

}  // namespace vorna
