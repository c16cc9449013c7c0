/*
 * Carries out file operations with POSIX calls and std::filesystem, reporting failures as
 * filesystem_error with the system's error code. The three ways of reading a file share one
 * routine and differ only in whether a symbolic link at the path is followed and in who owns the
 * buffer. Writing is split into steps the caller combines: create and flush a new file, rename it
 * over the old one, then flush the folder so that the rename itself lasts. No state is kept
 * between calls.
 */
#include "document/PosixFileSystem.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace vorna {
namespace fs = std::filesystem;

namespace {

// The error number comes in as an argument, so errno is read before building the exception can
// change it. The generic category lets callers compare the code with std::errc values, as the
// package loading does to word its messages.
[[noreturn]] void throwErrno(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void throwErrno(const char* what, const fs::path& from, const fs::path& to, int error) {
  throw fs::filesystem_error(what, from, to, std::error_code(error, std::generic_category()));
}

// Owns one file descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  // Negative when opening failed; the destructor then closes nothing.
  int get() const { return fd_; }
  // Closes now and reports the result (a deferred write error can surface here).
  int close() {
    const int result = ::close(fd_);
    // Forgotten even when closing failed: Linux has released the number by then, and the
    // destructor closing it again could hit a file opened since.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Starts over when a signal interrupts the open; on any other failure errno is left for the caller
// to read. The mode counts only with O_CREAT.
int openRetrying(const fs::path& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::optional<fs::path> absoluteEnvironmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  fs::path path(value);
  // Relative locations in these variables are invalid and ignored.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

// With XDG_DATA_HOME=/data the result is /data; with it unset, empty or relative and HOME=/home/u,
// it is /home/u/.local/share.
std::optional<fs::path> PosixFileSystem::userDataDirectory() const {
  if (auto dataHome = absoluteEnvironmentPath("XDG_DATA_HOME")) return dataHome;
  if (auto home = absoluteEnvironmentPath("HOME")) return *home / ".local" / "share";
  return std::nullopt;
}

bool PosixFileSystem::exists(const fs::path& path) const {
  std::error_code error;
  // Looks at the link itself, so a link whose target is gone still exists here. A path that cannot
  // be examined counts as absent.
  const auto status = fs::symlink_status(path, error);
  return !error && fs::exists(status);
}

void PosixFileSystem::createDirectories(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw fs::filesystem_error("Cannot create the folder", path, error);
  // create_directories reports success when a non-folder is already at `path`.
  if (!fs::is_directory(path, error))
    throw fs::filesystem_error("Cannot create the folder", path,
                               error ? error : std::make_error_code(std::errc::not_a_directory));
}

// Entries come in no particular order. A link to a folder is listed as no folder, and an entry
// whose type cannot be read gets no answer instead of ending the listing; a folder that cannot be
// opened throws.
std::vector<DirectoryEntry> PosixFileSystem::listDirectory(const fs::path& path) const {
  std::vector<DirectoryEntry> entries;
  for (const auto& entry : fs::directory_iterator(path)) {
    std::error_code error;
    const auto status = entry.symlink_status(error);
    entries.push_back({entry.path(), error ? std::nullopt : std::optional<bool>(fs::is_directory(status))});
  }
  return entries;
}

std::string PosixFileSystem::readFile(const fs::path& path) const {
  std::string contents;
  readFileInto(path, contents);
  return contents;
}

// Reuses the caller's buffer, whose old content is replaced; after a failure its content is not to
// be relied on.
void PosixFileSystem::readFileInto(const fs::path& path, std::string& contents) const {
  readRegularFile(path, LinkAtPath::refused, contents);
}

std::string PosixFileSystem::readPickedFile(const fs::path& path) const {
  std::string contents;
  readRegularFile(path, LinkAtPath::followed, contents);
  return contents;
}

void PosixFileSystem::readRegularFile(const fs::path& path, LinkAtPath link, std::string& contents) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one for ever. It is
  // cleared once the file is known to be a regular one, where it changes nothing anyway.
  const int noFollow = link == LinkAtPath::refused ? O_NOFOLLOW : 0;
  Descriptor file(openRetrying(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
  if (file.get() < 0) {
    // O_NOFOLLOW concerns only the last part of the path; links among the parent folders are still
    // followed.
    if (errno == ELOOP && link == LinkAtPath::refused)
      throwErrno("Cannot open the file, a symbolic link is not followed", path, ELOOP);
    throwErrno("Cannot open the file", path, errno);
  }
  struct stat info {};
  // Examines the opened file rather than the path, so the checks below hold for the very file that
  // is read. A folder opens for reading without error, hence its own check.
  if (::fstat(file.get(), &info) != 0) throwErrno("Cannot read the file", path, errno);
  if (S_ISDIR(info.st_mode)) throwErrno("Cannot read the file, it is a folder", path, EISDIR);
  if (!S_ISREG(info.st_mode)) throwErrno("Cannot read the file, it is not a regular file", path, EINVAL);
  if (static_cast<std::uintmax_t>(info.st_size) > kMaximumDocumentBytes)
    throwErrno("Cannot read the file, it is larger than any document", path, EFBIG);
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    throwErrno("Cannot read the file", path, errno);
  // One byte more than the file's size, so that its end is seen without growing the buffer.
  std::size_t room = 64 * 1024;
  // A 10-byte file gets 11 bytes of room: the first read fills 10, the second finds the end with 1
  // byte free, and the text is cut to 10. A file that reports size 0 may still deliver data, so it
  // starts with 64 KiB, doubled when full.
  if (info.st_size > 0) room = static_cast<std::size_t>(info.st_size) + 1;
  contents.resize(room);
  std::size_t used = 0;
  while (true) {
    if (used == contents.size()) {
      // A file that grows while it is read ends there too.
      if (used > kMaximumDocumentBytes) throwErrno("Cannot read the file, it is larger than any document", path, EFBIG);
      contents.resize(contents.size() * 2);
    }
    // A read may deliver less than asked for, so only a count of 0 means the end.
    const ssize_t count = ::read(file.get(), contents.data() + used, contents.size() - used);
    if (count < 0) {
      if (errno == EINTR) continue;
      throwErrno("Cannot read the file", path, errno);
    }
    if (count == 0) break;
    used += static_cast<std::size_t>(count);
  }
  // The size was checked before reading, but the file may have grown since, and the spare room can
  // take in more than the limit without the check in the loop running.
  if (used > kMaximumDocumentBytes) throwErrno("Cannot read the file, it is larger than any document", path, EFBIG);
  contents.resize(used);
}

void PosixFileSystem::writeNewFile(const fs::path& path, std::string_view contents) {
  // O_EXCL makes an existing file or link at the path an error, so nothing is ever overwritten
  // here.
  Descriptor file(openRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (file.get() < 0) throwErrno("Cannot create the file", path, errno);
  while (!contents.empty()) {
    const ssize_t count = ::write(file.get(), contents.data(), contents.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      throwErrno("Cannot write the file", path, errno);
    }
    // A write may take only part of the text; the rest goes out in the next round.
    contents.remove_prefix(static_cast<std::size_t>(count));
  }
  // The data must reach the device before the caller renames this file over another, or a power
  // loss could leave the new name with incomplete content.
  if (::fsync(file.get()) != 0) throwErrno("Cannot flush the file", path, errno);
  if (file.close() != 0) throwErrno("Cannot close the file", path, errno);
}

// The rename is atomic: others see either the old file or the new one. Both paths must be on the
// same file system.
void PosixFileSystem::replaceFile(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throwErrno("Cannot replace the file", from, to, errno);
}

// Flushing a file does not make its entry in the folder durable; this does, so it belongs after
// the rename.
void PosixFileSystem::syncDirectory(const fs::path& path) {
  Descriptor folder(openRetrying(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) throwErrno("Cannot open the folder", path, errno);
  if (::fsync(folder.get()) != 0) throwErrno("Cannot flush the folder", path, errno);
}

void PosixFileSystem::moveItem(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  // EINVAL comes from a file system without this flag, ENOSYS from a kernel without the call.
  // Other errors, such as EEXIST for a taken destination, are final.
  if (errno != EINVAL && errno != ENOSYS) throwErrno("Cannot move the item", from, to, errno);
  // The file system cannot refuse replacement itself: check first (a narrow race, but
  // everything here runs on one thread of one process).
  if (exists(to)) throwErrno("Cannot move the item", from, to, EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) throwErrno("Cannot move the item", from, to, errno);
}

// Takes a file, a link itself or an empty folder; a folder with content or a missing path throws.
void PosixFileSystem::removeItem(const fs::path& path) {
  if (::remove(path.c_str()) != 0) throwErrno("Cannot remove the item", path, errno);
}

// Removes a folder with its content, links without their targets; a missing path is no error.
void PosixFileSystem::removeAll(const fs::path& path) { fs::remove_all(path); }

}  // namespace vorna
