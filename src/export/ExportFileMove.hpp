#pragma once

#include <filesystem>

namespace vorna {

// Moves the finished export `from` to `to` without ever replacing a file: when a file (or
// folder) appeared at `to` meanwhile, the next free name for the same base name is taken (see
// `uniqueExportURL`) and tried again. Returns where the file now is, the exported name to
// report. Uses an atomic rename that refuses to replace; on a file system without one, a hard
// link (which refuses too) and the removal of `from`. Throws std::filesystem::filesystem_error
// when the move fails for another reason; `from` is then left in place.
std::filesystem::path moveExportIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vorna
