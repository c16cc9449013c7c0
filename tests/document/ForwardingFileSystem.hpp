/*
 * Hands file system calls unchanged to a PosixFileSystem it owns, so results and exceptions reach
 * the caller as the real calls produce them. A derived class replaces single calls and leaves the
 * others working on the disk.
 */
#pragma once

// The real file system, every call passed on: a test's file system derives from it and
// overrides only the calls it watches or holds.

#include "document/PosixFileSystem.hpp"

namespace vorna::test {

class ForwardingFileSystem : public FileSystem {
 public:
  std::optional<std::filesystem::path> userDataDirectory() const override { return real_.userDataDirectory(); }
  bool exists(const std::filesystem::path& p) const override { return real_.exists(p); }
  void createDirectories(const std::filesystem::path& p) override { real_.createDirectories(p); }
  std::vector<DirectoryEntry> listDirectory(const std::filesystem::path& p) const override {
    return real_.listDirectory(p);
  }
  std::string readFile(const std::filesystem::path& p) const override { return real_.readFile(p); }
  void writeNewFile(const std::filesystem::path& p, std::string_view contents) override {
    real_.writeNewFile(p, contents);
  }
  void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) override {
    real_.replaceFile(from, to);
  }
  void syncDirectory(const std::filesystem::path& p) override { real_.syncDirectory(p); }
  void moveItem(const std::filesystem::path& from, const std::filesystem::path& to) override {
    real_.moveItem(from, to);
  }
  void removeItem(const std::filesystem::path& p) override { real_.removeItem(p); }
  void removeAll(const std::filesystem::path& p) override { real_.removeAll(p); }

 protected:
  // Protected so that an override can watch or wait and then still make the real call. This class
  // takes no lock, so a derived class that keeps records across threads guards them itself.
  PosixFileSystem real_;
};

}  // namespace vorna::test
