/*
 * Decides from a listing of the assets folder, without opening files, whether a package may hold
 * recordings; doubt counts as yes.
 */
#include "document/RecordedMediaFiles.hpp"

#include <system_error>
#include <vector>

namespace vorna {

bool packageHoldsRecordedMedia(const FileSystem& fileSystem, const ProjectPackagePaths& paths) {
  if (!fileSystem.exists(paths.assetsDirectory)) return false;
  std::vector<DirectoryEntry> entries;
  try {
    entries = fileSystem.listDirectory(paths.assetsDirectory);
  } catch (const std::system_error&) {
    return true;
  }
  for (const DirectoryEntry& entry : entries) {
    // Both name and type must match: a plain file named like the watermark folder counts as media.
    const bool watermarks =
        entry.path.filename() == paths.watermarkAssetsDirectory.filename() && entry.isDirectory == true;
    if (!watermarks) return true;
  }
  return false;
}

}  // namespace vorna
