/*
 * Moves a file to a name that nobody holds, leaving it to the system call itself to refuse a taken
 * name, so no other program can slip in between a test and the move. moveExportIntoPlace tries one
 * name after another through the rename helper, or the link helper once renaming proved
 * unsupported. Both helpers report a taken name as a result and throw for other failures.
 */
#include "export/ExportFileMove.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "export/ExportFileNaming.hpp"

namespace vorna {

namespace {

enum class MoveResult { moved, exists, unsupported };

MoveResult renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::moved;
  if (errno == EEXIST) return MoveResult::exists;
  // Taken to mean that this kind of rename is not available here, so the caller can still try a
  // link.
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return MoveResult::unsupported;
  throw std::filesystem::filesystem_error("move export", from, to, std::error_code(errno, std::generic_category()));
}

MoveResult linkWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return MoveResult::exists;
    throw std::filesystem::filesystem_error("move export", from, to, std::error_code(errno, std::generic_category()));
  }
  ::unlink(from.c_str());
  return MoveResult::moved;
}

}  // namespace

std::filesystem::path moveExportIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Later names start from this stem again, so suffixes do not pile up: after "take.mp4" and
  // "take_01.mp4" comes "take_02.mp4", not "take_01_02.mp4".
  const std::string baseName = to.stem().string();
  std::filesystem::path target = to;
  bool useLink = false;
  // Each clash moves on to a name that was free a moment ago; give up only after many.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    MoveResult result = useLink ? linkWithoutReplacing(from, target) : renameWithoutReplacing(from, target);
    if (result == MoveResult::unsupported) {
      // Stays set for the remaining attempts, which then go straight to the link.
      useLink = true;
      result = linkWithoutReplacing(from, target);
    }
    if (result == MoveResult::moved) return target;
    target = uniqueExportURL(to.parent_path(), baseName);
  }
  throw std::filesystem::filesystem_error("move export", from, to, std::make_error_code(std::errc::file_exists));
}

}  // namespace vorna
