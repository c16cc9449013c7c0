#include "app/shell/LibraryLockFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <limits>
#include <string_view>

namespace vorna {

namespace {

// A lock file is five short lines; anything longer is cut off here.
constexpr std::size_t kMostBytesRead = 4096;

// The file name of the program that process `id` runs; empty when it cannot be told (the
// process is gone, or belongs to another user).
std::string programOf(std::int64_t id) {
  char target[4096];
  const std::string link = "/proc/" + std::to_string(id) + "/exe";
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  if (length <= 0) return {};
  std::string path(target, static_cast<std::size_t>(length));
  constexpr std::string_view deleted = " (deleted)";
  if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
  return std::filesystem::path(path).filename().string();
}

std::optional<LibraryLockHolder> parseHolder(std::string_view text) {
  std::string lines[5];
  for (std::string& line : lines) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    line = std::string(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  LibraryLockHolder holder;
  try {
    std::size_t used = 0;
    holder.processID = std::stoll(lines[0], &used);
    if (used != lines[0].size() || holder.processID <= 0) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  holder.program = lines[1];
  holder.hostName = lines[2];
  holder.machineID = lines[3];
  holder.bootID = lines[4];
  return holder;
}

bool writeWhole(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Whether a process holds the open file with flock(); the lock this takes to find out is
// given back at once.
bool isHeld(int descriptor) {
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
    ::flock(descriptor, LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

}  // namespace

LibraryLockHolder LibraryLockHolder::thisProcess() {
  LibraryLockHolder self;
  self.processID = ::getpid();
  self.program = programOf(self.processID);
  self.hostName = QSysInfo::machineHostName().toStdString();
  self.machineID = QSysInfo::machineUniqueId().toStdString();
  self.bootID = QSysInfo::bootUniqueId().toStdString();
  return self;
}

bool LibraryLockHolder::isOnThisMachine() const {
  const std::string ourMachine = QSysInfo::machineUniqueId().toStdString();
  if (!machineID.empty() && !ourMachine.empty()) return machineID == ourMachine;
  return hostName.empty() || hostName == QSysInfo::machineHostName().toStdString();
}

bool LibraryLockHolder::hasGoneFromThisMachine() const {
  if (!bootID.empty() && bootID != QSysInfo::bootUniqueId().toStdString()) return true;
  if (processID > std::numeric_limits<pid_t>::max()) return true;
  if (::kill(static_cast<pid_t>(processID), 0) != 0 && errno == ESRCH) return true;
  const std::string running = programOf(processID);
  return !running.empty() && !program.empty() && running != program;
}

std::string LibraryLockLook::describe() const {
  switch (kind) {
    case Kind::folder:
      return "it is a folder";
    case Kind::symbolicLink:
      return "it is a symbolic link";
    case Kind::namedPipe:
      return "it is a named pipe";
    case Kind::otherFile:
      return "it is not a file";
    case Kind::unreadable:
      return "it cannot be read";
    case Kind::nothing:
    case Kind::lockFile:
      break;
  }
  return {};
}

LibraryLockFile::LibraryLockFile(std::filesystem::path path) : path_(std::move(path)) {}

LibraryLockFile::~LibraryLockFile() {
  if (descriptor_ < 0) return;
  // Only our own file goes, never one that took its place.
  struct stat held {};
  struct stat atPath {};
  if (::fstat(descriptor_, &held) == 0 && ::lstat(path_.c_str(), &atPath) == 0 && held.st_dev == atPath.st_dev &&
      held.st_ino == atPath.st_ino)
    ::unlink(path_.c_str());
  ::close(descriptor_);
}

LibraryLockFile::Made LibraryLockFile::tryLock() {
  if (descriptor_ >= 0) return Made::locked;
  const int descriptor = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    if (errno == EEXIST) return Made::taken;
    error_ = errno;
    return Made::failed;
  }
  // Held before anything is written: a start that finds the file still empty sees it held.
  // A file system without flock() holds nothing; the process id then tells.
  ::flock(descriptor, LOCK_EX | LOCK_NB);
  const LibraryLockHolder self = LibraryLockHolder::thisProcess();
  const std::string text = std::to_string(self.processID) + '\n' + self.program + '\n' + self.hostName + '\n' +
                           self.machineID + '\n' + self.bootID + '\n';
  if (!writeWhole(descriptor, text)) {
    error_ = errno != 0 ? errno : EIO;
    ::unlink(path_.c_str());
    ::close(descriptor);
    return Made::failed;
  }
  ::fdatasync(descriptor);
  descriptor_ = descriptor;
  return Made::locked;
}

LibraryLockLook LibraryLockFile::look() const {
  LibraryLockLook look;
  struct stat status {};
  if (::lstat(path_.c_str(), &status) != 0) {
    look.kind = errno == ENOENT ? LibraryLockLook::Kind::nothing : LibraryLockLook::Kind::unreadable;
    return look;
  }
  const auto kindOf = [](mode_t mode) {
    if (S_ISDIR(mode)) return LibraryLockLook::Kind::folder;
    if (S_ISLNK(mode)) return LibraryLockLook::Kind::symbolicLink;
    if (S_ISFIFO(mode)) return LibraryLockLook::Kind::namedPipe;
    return S_ISREG(mode) ? LibraryLockLook::Kind::lockFile : LibraryLockLook::Kind::otherFile;
  };
  look.kind = kindOf(status.st_mode);
  if (look.kind != LibraryLockLook::Kind::lockFile) return look;

  const int descriptor = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    look.kind = errno == ENOENT  ? LibraryLockLook::Kind::nothing
                : errno == ELOOP ? LibraryLockLook::Kind::symbolicLink
                                 : LibraryLockLook::Kind::unreadable;
    return look;
  }
  // What was opened is what the look judges, whatever took the name's place since.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    look.kind = kindOf(status.st_mode);
    ::close(descriptor);
    return look;
  }
  look.device = status.st_dev;
  look.inode = status.st_ino;
  std::string text(kMostBytesRead, '\0');
  std::size_t read = 0;
  while (read < text.size()) {
    const ssize_t got = ::read(descriptor, text.data() + read, text.size() - read);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    read += static_cast<std::size_t>(got);
  }
  text.resize(read);
  look.holder = parseHolder(text);
  look.held = isHeld(descriptor);
  ::close(descriptor);
  return look;
}

bool LibraryLockFile::remove(const LibraryLockLook& look) {
  if (look.kind != LibraryLockLook::Kind::lockFile) return false;
  const int descriptor = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  bool removed = false;
  struct stat status {};
  // It is the file judged, still at its path, and no process holds it: it stays locked by
  // this one until it is gone. (Where the file system has no flock(), the judgement stands.)
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == look.device &&
      status.st_ino == look.inode && (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)) {
    struct stat atPath {};
    removed = ::lstat(path_.c_str(), &atPath) == 0 && atPath.st_dev == status.st_dev &&
              atPath.st_ino == status.st_ino && ::unlink(path_.c_str()) == 0;
  }
  ::close(descriptor);
  return removed;
}

}  // namespace vorna
