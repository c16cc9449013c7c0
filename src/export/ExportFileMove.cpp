#include "export/ExportFileMove.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "document/Uuid.hpp"
#include "export/ExportFileNaming.hpp"

namespace vorna {

namespace {

// The longest file name the common Linux file systems take, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string cutAtCharacter(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

enum class MoveResult { moved, exists, unsupported };

MoveResult renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::moved;
  if (errno == EEXIST) return MoveResult::exists;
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

std::filesystem::path exportTemporaryURL(const std::filesystem::path& destination, const std::string& suffix) {
  const std::string unique = "-" + Uuid::random().toString() + suffix + ".mp4";
  const std::size_t room = kMaxNameBytes > unique.size() + 1 ? kMaxNameBytes - unique.size() - 1 : 0;
  return destination.parent_path() / ("." + cutAtCharacter(destination.stem().string(), room) + unique);
}

std::filesystem::path moveExportIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::string baseName = to.stem().string();
  std::filesystem::path target = to;
  bool useLink = false;
  // Each clash moves on to a name that was free a moment ago; give up only after many.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    MoveResult result = useLink ? linkWithoutReplacing(from, target) : renameWithoutReplacing(from, target);
    if (result == MoveResult::unsupported) {
      useLink = true;
      result = linkWithoutReplacing(from, target);
    }
    if (result == MoveResult::moved) return target;
    target = uniqueExportURL(to.parent_path(), baseName);
  }
  throw std::filesystem::filesystem_error("move export", from, to, std::make_error_code(std::errc::file_exists));
}

}  // namespace vorna
