#pragma once

// The project library's lock file, written as Qt's QLockFile writes one, so that a Vorna that
// still takes the lock with QLockFile and this one judge each other's locks alike: five lines,
// the holder's process id, its program's file name, the host name, the machine id and the boot
// id, and the file held with flock() by its process for as long as it holds the lock.
//
// Nothing that stands in the lock's place is trusted: the lock is made only where nothing is
// (O_CREAT | O_EXCL, which follows no link), read only once it is open as a regular file
// (O_NOFOLLOW | O_NONBLOCK, so that a symbolic link is named and never followed, and a named
// pipe or a device is named and never waited on or read), and removed only when it is still
// the regular file that was judged, and no process holds it.
//
// Main thread only.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vorna {

// What a lock file says of the process that holds it.
struct LibraryLockHolder {
  std::int64_t processID = 0;
  std::string program;    // the file name of its program ("vorna")
  std::string hostName;   // may be empty in a file of an old writer
  std::string machineID;  // /etc/machine-id of its machine; empty in a file of an old writer
  std::string bootID;     // the boot of its machine; empty in a file of an old writer

  // This process, as its lock file names it.
  static LibraryLockHolder thisProcess();
  // Whether the holder runs on this machine: the machine ids are equal where both are known,
  // else the host names (a home folder copied to another machine keeps the host name in its
  // lock, not the machine id).
  bool isOnThisMachine() const;
  // Whether the holder, on this machine, is gone: the machine was started again since, or its
  // process no longer runs, or the process of that id is another program now.
  bool hasGoneFromThisMachine() const;
};

// What stands at the lock's path, looked at without following, waiting on or reading anything
// but a regular file.
struct LibraryLockLook {
  enum class Kind { nothing, lockFile, folder, symbolicLink, namedPipe, otherFile, unreadable };
  Kind kind = Kind::nothing;
  // For a lock file: what it says, or nothing when it says no process (a write cut short).
  std::optional<LibraryLockHolder> holder;
  // For a lock file: whether a live process holds it with flock() (its holder on this machine,
  // or on a network file system that passes locks on, on another).
  bool held = false;
  dev_t device = 0;
  ino_t inode = 0;

  // "it is a folder", "it is a symbolic link", ...: what is in the way, for a message.
  std::string describe() const;
};

class LibraryLockFile {
 public:
  enum class Made { locked, taken, failed };

  explicit LibraryLockFile(std::filesystem::path path);
  // Gives the lock up: the file goes.
  ~LibraryLockFile();
  LibraryLockFile(const LibraryLockFile&) = delete;
  LibraryLockFile& operator=(const LibraryLockFile&) = delete;

  // Makes the lock file where nothing stands, holds it and writes this process into it:
  // `locked`. `taken` when something stands there already; `failed` when no file can be
  // written (`error()` is the errno).
  Made tryLock();
  bool isLocked() const { return descriptor_ >= 0; }
  int error() const { return error_; }

  LibraryLockLook look() const;
  // Removes the lock file that `look` found, when it is still that file and no process holds
  // it. Returns whether it was removed.
  bool remove(const LibraryLockLook& look);

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int descriptor_ = -1;
  int error_ = 0;
};

}  // namespace vorna
