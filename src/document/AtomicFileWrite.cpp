#include "document/AtomicFileWrite.hpp"

#include <string>

#include "document/Uuid.hpp"

namespace vorna {

void writeFileAtomically(FileSystem& fileSystem, const std::filesystem::path& target, std::string_view contents) {
  const std::filesystem::path folder = target.parent_path();
  const std::filesystem::path temporary =
      folder / ("." + target.filename().string() + "." + Uuid::random().toString() + ".tmp");
  try {
    fileSystem.writeNewFile(temporary, contents);
    fileSystem.replaceFile(temporary, target);
  } catch (...) {
    try {
      if (fileSystem.exists(temporary)) fileSystem.removeItem(temporary);
    } catch (const std::system_error&) {
      // The original failure is the one to report; a stray hidden file harms nothing.
    }
    throw;
  }
  fileSystem.syncDirectory(folder.empty() ? std::filesystem::path(".") : folder);
}

}  // namespace vorna
