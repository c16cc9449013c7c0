#pragma once

#include <filesystem>
#include <string_view>

#include "document/FileSystem.hpp"

namespace vorna {

// Replaces the file at `target` with `contents` so that a crash or power loss at any moment
// leaves either the old content or the new one, never a part:
// 1. the content goes to a new hidden file in the same folder
//    ("." + target name + "." + random UUID + ".tmp") and is flushed to the device;
// 2. that file is renamed onto `target` in one step;
// 3. the folder is flushed, so the rename itself survives a power loss.
// A failure in step 1 or 2 removes the temporary file (best effort) and throws; `target`
// keeps its old content. A failure in step 3 throws too, although `target` already holds the
// new content: the caller cannot count on it having reached the device.
void writeFileAtomically(FileSystem& fileSystem, const std::filesystem::path& target, std::string_view contents);

}  // namespace vorna
