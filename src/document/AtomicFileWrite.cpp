#include "document/AtomicFileWrite.hpp"

#include <string>

#include "document/Uuid.hpp"

namespace vorna {

void writeFileAtomically(FileSystem& fileSystem, const std::filesystem::path& target, std::string_view contents) {
  const std::filesystem::path folder = target.parent_path();
  // Built by appending: GCC 12 reports a false -Wrestrict for "." + string at -O3.
  std::string name = ".";
  name.append(target.filename().string()).append(".").append(Uuid::random().toString()).append(".tmp");
  const std::filesystem::path temporary = folder / name;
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
