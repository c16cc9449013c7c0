#include "document/HeldTemporaryFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace vorna {
namespace fs = std::filesystem;

namespace {

// Every name is new, and a sweep takes a file only in the moment before its lock: a handful
// of tries is plenty.
constexpr int kAttempts = 8;

bool locksUnsupported(int error) {
  return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

int setLock(int descriptor, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  return ::fcntl(descriptor, F_OFD_SETLK, &lock);
}

// Whether `path` is still the file open as `descriptor` (not removed, nor replaced).
bool pathLeadsTo(const fs::path& path, int descriptor) {
  struct stat atPath {};
  struct stat open {};
  return ::lstat(path.c_str(), &atPath) == 0 && ::fstat(descriptor, &open) == 0 && atPath.st_dev == open.st_dev &&
         atPath.st_ino == open.st_ino;
}

// Makes the file without a name in `path`'s folder, locks it, and only then gives it its name:
// a sweep never meets it unlocked. The descriptor, or -1 when the name is taken (`taken` set)
// or the file system cannot do it (no unnamed files, no /proc): then the file is made the other
// way, which also says why a folder cannot take it.
int createLocked(const fs::path& path, bool& locked, bool& taken) {
  taken = false;
  const int descriptor = ::open(path.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor < 0) return -1;
  locked = setLock(descriptor, F_WRLCK) == 0;
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  if ((locked || locksUnsupported(errno)) &&
      ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return descriptor;
  taken = errno == EEXIST;
  ::close(descriptor);
  return -1;
}

}  // namespace

HeldTemporaryFile::HeldTemporaryFile(const std::function<fs::path()>& makePath) {
  bool unnamedFiles = true;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    fs::path path = makePath();
    if (unnamedFiles) {
      bool locked = false;
      bool taken = false;
      const int made = createLocked(path, locked, taken);
      if (made >= 0) {
        path_ = std::move(path);
        descriptor_ = made;
        locked_ = locked;
        return;
      }
      if (taken) continue;
      unnamedFiles = false;
    }
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      throw fs::filesystem_error("Cannot create the file", path, std::error_code(errno, std::generic_category()));
    }
    bool locked = setLock(descriptor, F_WRLCK) == 0;
    if (!locked && !locksUnsupported(errno)) {
      // A sweep holds it for its removal: the file is the sweep's now.
      ::close(descriptor);
      continue;
    }
    if (locked && !pathLeadsTo(path, descriptor)) {
      // A sweep removed it before the lock was taken.
      ::close(descriptor);
      continue;
    }
    path_ = std::move(path);
    descriptor_ = descriptor;
    locked_ = locked;
    return;
  }
  throw fs::filesystem_error("Cannot keep a temporary file", makePath().parent_path(),
                             std::make_error_code(std::errc::device_or_resource_busy));
}

HeldTemporaryFile::~HeldTemporaryFile() {
  // Removed while still locked, so no sweep meets it unlocked.
  if (pathLeadsTo(path_, descriptor_)) ::unlink(path_.c_str());
  ::close(descriptor_);
}

TemporaryFileLock lockForSweep(int descriptor) {
  if (setLock(descriptor, F_RDLCK) == 0) return TemporaryFileLock::taken;
  return locksUnsupported(errno) ? TemporaryFileLock::unsupported : TemporaryFileLock::held;
}

}  // namespace vorna
