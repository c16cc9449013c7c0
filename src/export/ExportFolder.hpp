#pragma once

#include <filesystem>

namespace vorna {

// Makes sure the export folder exists before anything is rendered into it: a missing folder
// is created with its missing parents (the desktop's Videos folder is absent on many
// systems), an existing one is left as it is. Throws ExportRendererError couldNotCreateFolder
// with the system's reason ("Permission denied", "Not a directory") when the folder cannot be
// created or a file stands in its place; nothing that existed is changed then.
void createExportFolder(const std::filesystem::path& folder);

}  // namespace vorna
