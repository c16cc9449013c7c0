#pragma once

// A hidden temporary file that its writer holds for its whole life, so that the sweep of stale
// temporaries (StaleTemporaryFiles.hpp) in any process, another Vorna's included, passes over
// it: the file is created here, empty, and locked with an open file description lock
// (`F_OFD_SETLK`, a write lock over the whole file) on a descriptor that this object keeps
// open. The writer then opens the path itself (FFmpeg replaces the empty file's content);
// closing the writer's own descriptors does not drop the lock, which belongs to this object's
// descriptor alone. The lock goes with this object, or with the process however it ends, so
// the file of a killed writer can be swept.
//
// The sweep removes what it can lock, so the file is made without a name (`O_TMPFILE`), locked,
// and only then linked at its path: no sweep ever meets it unlocked. Where the file system has
// no unnamed files, it is created at its path and locked after, and a sweep may take it in the
// moment between: the path is then checked to still be this file; a file taken meanwhile is
// given up (the sweep removes it) and another name is made. On a file system without such locks (`ENOLCK`, `EINVAL`)
// the file is held unlocked; the sweep leaves such files until they are old (see there).
//
// Not thread-safe; one owner. Made and destroyed on the writer's thread.

#include <filesystem>
#include <functional>

namespace vorna {

class HeldTemporaryFile {
 public:
  // Creates a new file at a path from `makePath`, which must give a new name each call (a
  // fresh UUID in it), and holds it. Throws std::filesystem::filesystem_error when the file
  // cannot be created (the folder is missing or not writable, the disk is full) or when no
  // name could be kept after a few tries.
  explicit HeldTemporaryFile(const std::function<std::filesystem::path()>& makePath);
  // Removes the file when its path still leads to it (not after it was moved into place or
  // removed), then drops the lock.
  ~HeldTemporaryFile();
  HeldTemporaryFile(const HeldTemporaryFile&) = delete;
  HeldTemporaryFile& operator=(const HeldTemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Whether the lock is held (false on a file system without such locks).
  bool isLocked() const { return locked_; }

 private:
  std::filesystem::path path_;
  int descriptor_ = -1;
  bool locked_ = false;
};

// Tries to take the lock that a `HeldTemporaryFile` holds, as a reader, on the open file
// `descriptor`. `taken`: no process holds the file; `held`: a writer holds it; `unsupported`:
// the file system has no such locks. A lock taken lasts until `descriptor` is closed.
enum class TemporaryFileLock { taken, held, unsupported };
TemporaryFileLock lockForSweep(int descriptor);

}  // namespace vorna
