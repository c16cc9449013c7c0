/*
 * Finds and deletes leftover temporary files in a folder, in two passes. The first gathers regular
 * files with a recognised name, each with its device and inode; the second drops those that this
 * process has open and takes the rest through a lock, identity checks and the unlink. The sweep of
 * documents repeats this for each package folder, with a name test built on `hiddenTemporaryStem`.
 * A failure ends a listing or skips a file, and the caller sees only the number removed.
 */
#include "document/StaleTemporaryFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "document/HeldTemporaryFile.hpp"
#include "document/Uuid.hpp"

namespace vorna {
namespace fs = std::filesystem;

namespace {

// The documents a save writes through `writeFileAtomically` (see ProjectStorageManager.hpp).
constexpr std::array<std::string_view, 6> kDocumentNames{"project.json",   "timeline.json",         "assets.json",
                                                         "workspace.json", "workspace.backup.json", "recovery.json"};
constexpr std::size_t kUuidLength = 36;  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"

using FileIdentity = std::pair<dev_t, ino_t>;

// The files this process holds open, by device and inode.
std::set<FileIdentity> openFilesOfThisProcess() {
  std::set<FileIdentity> open;
  std::error_code error;
  for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) {
    struct stat status {};
    // `stat` follows the descriptor's link, so the pair recorded is that of the open file itself,
    // whatever path it was opened by.
    if (::stat(it->path().c_str(), &status) == 0) open.emplace(status.st_dev, status.st_ino);
  }
  return open;
}

// Removes the file `path`, found by the listing as `identity`, when no writer holds it (see
// above); it stays locked by this sweep until it is gone. Returns whether it was removed.
bool removeUnheld(const fs::path& path, const FileIdentity& identity) {
  // The name may have changed hands since the listing: O_NOFOLLOW refuses a link, and O_NONBLOCK
  // keeps the call from waiting on a FIFO. O_CLOEXEC keeps the descriptor out of programs started
  // meanwhile.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  bool removed = false;
  struct stat status {};
  // A file that took over the name after the listing was never compared with this process's open
  // files, so a different device or inode leaves it alone.
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      FileIdentity{status.st_dev, status.st_ino} == identity) {
    bool unheld = false;
    switch (lockForSweep(descriptor)) {
      case TemporaryFileLock::taken:
        unheld = true;
        break;
      case TemporaryFileLock::held:
        break;
      case TemporaryFileLock::unsupported: {
        // Without a lock, age decides. The fraction of a second is dropped: a file changed at
        // 12:00:00.4 counts from 12:00:00 and is stale just after 13:00:00. A change time in the
        // future gives a negative age, and the file is kept.
        const auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(status.st_mtim.tv_sec));
        unheld = std::chrono::system_clock::now() - changed > kUnlockableStaleAge;
        break;
      }
    }
    // Still the file that was locked: a name is never used twice, but it is checked all the same.
    struct stat atPath {};
    // `unlink` goes by name, not by descriptor, hence the comparison just before it. `lstat` looks
    // at the entry itself rather than at what a link points to.
    removed = unheld && ::lstat(path.c_str(), &atPath) == 0 && atPath.st_dev == status.st_dev &&
              atPath.st_ino == status.st_ino && ::unlink(path.c_str()) == 0;
  }
  ::close(descriptor);
  return removed;
}

}  // namespace

std::optional<std::string_view> hiddenTemporaryStem(std::string_view name, char separator, std::string_view tail) {
  // The length test comes first because the cuts below rely on it: with the tail ".tmp" a name
  // needs at least 1 + 1 + 36 + 4 = 42 characters.
  if (name.size() < 1 + 1 + kUuidLength + tail.size() || name.front() != '.' || !name.ends_with(tail))
    return std::nullopt;
  name.remove_suffix(tail.size());
  const std::string_view id = name.substr(name.size() - kUuidLength);
  name.remove_suffix(kUuidLength);
  // At least two characters are left here, so the leading dot and the separator are never the same
  // character; with '.' as separator, ".." yields an empty stem.
  if (!Uuid::parse(id) || !name.ends_with(separator)) return std::nullopt;
  name.remove_prefix(1);
  name.remove_suffix(1);
  // A view into the caller's characters, valid only as long as they are.
  return name;
}

bool isDocumentTemporaryName(std::string_view name) {
  const std::optional<std::string_view> document = hiddenTemporaryStem(name, '.', ".tmp");
  return document && std::find(kDocumentNames.begin(), kDocumentNames.end(), *document) != kDocumentNames.end();
}

std::size_t removeStaleTemporaryFiles(const fs::path& folder,
                                      const std::function<bool(std::string_view name)>& isOurs) {
  // Gathered before anything is removed, so that the folder is not changed by this sweep while it
  // is being listed.
  std::vector<std::pair<fs::path, FileIdentity>> candidates;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!isOurs(name)) continue;
    struct stat status {};
    if (::lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    candidates.emplace_back(it->path(), FileIdentity{status.st_dev, status.st_ino});
  }
  if (candidates.empty()) return 0;
  // Read after the listing, so that a file this process opened before it was listed, and still
  // holds, is in the set.
  const std::set<FileIdentity> open = openFilesOfThisProcess();
  std::size_t removed = 0;
  for (const auto& [path, identity] : candidates) {
    if (open.contains(identity)) continue;
    if (removeUnheld(path, identity)) ++removed;
  }
  return removed;
}

std::size_t removeStaleDocumentTemporaries(const fs::path& projectsFolder, const fs::path& legacyAutosavePackage) {
  // A folder that does not exist adds 0, since the failed listing ends at once.
  std::size_t removed = removeStaleTemporaryFiles(legacyAutosavePackage, isDocumentTemporaryName);
  std::error_code error;
  for (fs::directory_iterator it(projectsFolder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    // `is_directory` follows links, so links need their own test. A folder called just ".vorna"
    // has no extension in the filesystem library's sense and is skipped.
    if (it->path().extension() != ".vorna" || !it->is_directory(ignored) || it->is_symlink(ignored)) continue;
    removed += removeStaleTemporaryFiles(it->path(), isDocumentTemporaryName);
  }
  return removed;
}

}  // namespace vorna
