#include "export/ExportTemporaryFile.hpp"

#include <string>

#include "document/StaleTemporaryFiles.hpp"
#include "document/Uuid.hpp"
#include "export/ExportFileNaming.hpp"

namespace vorna {

std::filesystem::path exportTemporaryURL(const std::filesystem::path& destination, std::string_view suffix) {
  const std::filesystem::path folder = destination.parent_path();
  std::string tail = "-";
  tail.append(Uuid::random().toString()).append(suffix).append(".mp4");
  const std::size_t limit = exportFileNameLimit(folder);
  const std::size_t room = limit > tail.size() + 1 ? limit - tail.size() - 1 : 0;
  std::string name = ".";
  name.append(clippedExportName(destination.stem().string(), room)).append(tail);
  return folder / name;
}

bool isExportTemporaryName(std::string_view name) {
  constexpr std::size_t kUuidLength = 36;
  constexpr std::string_view kExtension = ".mp4";
  if (name.size() < 1 + 1 + kUuidLength + kExtension.size() || name.front() != '.' || !name.ends_with(kExtension))
    return false;
  name.remove_suffix(kExtension.size());
  bool suffixed = false;
  for (std::string_view suffix : {std::string_view("-rendering"), std::string_view("-muxing")}) {
    if (!name.ends_with(suffix)) continue;
    name.remove_suffix(suffix.size());
    suffixed = true;
    break;
  }
  if (!suffixed || name.size() < 1 + 1 + kUuidLength) return false;
  const std::string_view id = name.substr(name.size() - kUuidLength);
  name.remove_suffix(kUuidLength);
  return Uuid::parse(id).has_value() && name.ends_with('-');
}

std::size_t removeStaleExportTemporaries(const std::filesystem::path& folder) {
  return removeStaleTemporaryFiles(folder, isExportTemporaryName);
}

}  // namespace vorna
