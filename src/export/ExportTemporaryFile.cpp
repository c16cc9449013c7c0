/*
 * Builds the hidden names of a render's temporary files around a fresh UUID, and gives the
 * stale-file sweep the test that recognises those names.
 */
#include "export/ExportTemporaryFile.hpp"

#include <string>

#include "document/StaleTemporaryFiles.hpp"
#include "document/Uuid.hpp"
#include "export/ExportFileNaming.hpp"

namespace vorna {

std::filesystem::path exportTemporaryURL(const std::filesystem::path& destination, std::string_view suffix,
                                         std::string_view extension) {
  const std::filesystem::path folder = destination.parent_path();
  std::string tail = "-";
  tail.append(Uuid::random().toString()).append(suffix).append(extension);
  const std::size_t limit = exportFileNameLimit(folder);
  // The sizes are unsigned, so the comparison comes before the subtraction: a limit of 255 and a
  // tail of 51 leave 203 for the stem, while a tail that fills the limit leaves 0 instead of
  // wrapping round.
  const std::size_t room = limit > tail.size() + 1 ? limit - tail.size() - 1 : 0;
  std::string name = ".";
  name.append(clippedExportName(destination.stem().string(), room)).append(tail);
  return folder / name;
}

bool isExportTemporaryName(std::string_view name) {
  return hiddenTemporaryStem(name, '-', "-rendering.mp4") || hiddenTemporaryStem(name, '-', "-muxing.mp4") ||
         hiddenTemporaryStem(name, '-', "-sound.spool");
}

std::size_t removeStaleExportTemporaries(const std::filesystem::path& folder) {
  return removeStaleTemporaryFiles(folder, isExportTemporaryName);
}

}  // namespace vorna
