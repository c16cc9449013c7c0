#pragma once

#include "document/FileSystem.hpp"

namespace vorna {

// The real file system: std::filesystem for folders, POSIX calls where a file must reach the
// storage device (fsync) or a move must not replace anything (renameat2 with
// RENAME_NOREPLACE). Holds no state; one instance can serve every store and manager.
class PosixFileSystem final : public FileSystem {
 public:
  std::optional<std::filesystem::path> userDataDirectory() const override;
  bool exists(const std::filesystem::path& path) const override;
  void createDirectories(const std::filesystem::path& path) override;
  std::vector<DirectoryEntry> listDirectory(const std::filesystem::path& path) const override;
  std::string readFile(const std::filesystem::path& path) const override;
  void readFileInto(const std::filesystem::path& path, std::string& contents) const override;
  std::string readPickedFile(const std::filesystem::path& path) const override;
  void writeNewFile(const std::filesystem::path& path, std::string_view contents) override;
  void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void syncDirectory(const std::filesystem::path& path) override;
  void moveItem(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void removeItem(const std::filesystem::path& path) override;
  void removeAll(const std::filesystem::path& path) override;

 private:
  enum class LinkAtPath { refused, followed };
  static void readRegularFile(const std::filesystem::path& path, LinkAtPath link, std::string& contents);
};

}  // namespace vorna
