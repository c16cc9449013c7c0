#pragma once

// The file operations of the package storage and the project library. Everything they read,
// write, list, move or delete goes through one of these, so tests can make any single step
// fail; `PosixFileSystem` is the real implementation.
//
// Contract for every implementation:
// - Synchronous; no operation is retried. Called on the main thread and on the thread that
//   writes a workspace's autosaves, also at the same time: an implementation keeps no state
//   that two calls could share unguarded.
// - Failures throw `std::system_error` (the real one throws `std::filesystem::filesystem_error`,
//   which carries the paths). The callers pass them on unchanged or swallow them where the
//   storage rules say so; they inspect the error code only to word it for the user.
// - Paths are used as given; nothing here resolves package-relative paths (that is
//   `ProjectPackagePaths::resolve`).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {

// One entry of a folder listing.
struct DirectoryEntry {
  std::filesystem::path path;  // the folder joined with the entry's name
  // Whether the entry itself is a folder (a symbolic link is not, wherever it points); none
  // when that could not be found out.
  std::optional<bool> isDirectory;
};

// The largest document read. The largest real documents are a long timeline's: 10,000
// actions take about 15 MB, in timeline.json and again in workspace.json. 256 MiB is far
// beyond any of them, and still small enough to read at once; a longer file is no document
// of ours (a link to a device, a file filled by something else).
inline constexpr std::uintmax_t kMaximumDocumentBytes = std::uintmax_t{256} << 20;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The user's data folder under which the library lives ($XDG_DATA_HOME, else
  // ~/.local/share); none when the environment names none.
  virtual std::optional<std::filesystem::path> userDataDirectory() const = 0;

  // Whether anything (a file, a folder, a symbolic link even to nothing) is at `path`. An
  // error while looking counts as nothing there.
  virtual bool exists(const std::filesystem::path& path) const = 0;

  // Creates `path` and every missing parent; an existing folder is no error, anything else
  // in the way is.
  virtual void createDirectories(const std::filesystem::path& path) = 0;

  // Every entry of the folder, hidden ones included, not recursive, in the order the folder
  // yields them.
  virtual std::vector<DirectoryEntry> listDirectory(const std::filesystem::path& path) const = 0;

  // The whole content of a document of a package. Only a regular file of at most
  // `kMaximumDocumentBytes` is read: it is opened without waiting (a FIFO never holds the
  // caller), a symbolic link at `path` itself is refused rather than followed (so a document
  // cannot lead out of its package, to a device for example), and the type and size are
  // checked on what was opened. Anything else throws, naming the path; the refusals with
  // codes of their own: not a regular file EINVAL, a folder EISDIR, a link ELOOP, too large
  // EFBIG.
  virtual std::string readFile(const std::filesystem::path& path) const = 0;

  // The same into `contents`, replacing what it held: a caller that keeps one string for
  // every read of a large file reads into memory it has touched before. On failure
  // `contents` holds anything. By default through `readFile`.
  virtual void readFileInto(const std::filesystem::path& path, std::string& contents) const {
    contents = readFile(path);
  }

  // The content of a file the user picked outside any package (an image to import): as
  // `readFile`, but a symbolic link at `path` is followed. By default `readFile` itself.
  virtual std::string readPickedFile(const std::filesystem::path& path) const { return readFile(path); }

  // Creates a file that must not exist yet, writes `contents` and flushes it to the storage
  // device before returning. On failure the file may exist with part of the content; the
  // caller removes it.
  virtual void writeNewFile(const std::filesystem::path& path, std::string_view contents) = 0;

  // Renames a file onto `to` in one step, replacing a file already there.
  virtual void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Flushes a folder's entries (a rename within it) to the storage device.
  virtual void syncDirectory(const std::filesystem::path& path) = 0;

  // Moves a file or folder to `to`, which must not exist; fails when it does.
  virtual void moveItem(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Removes one file, symbolic link or empty folder.
  virtual void removeItem(const std::filesystem::path& path) = 0;

  // Removes a folder with everything in it (links are removed, never followed), or a single
  // file; nothing there is no error.
  virtual void removeAll(const std::filesystem::path& path) = 0;
};

}  // namespace vorna
