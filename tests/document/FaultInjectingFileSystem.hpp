#pragma once

// The real file system with failures on demand: each rule makes the calls of one operation
// on matching paths throw EIO (or, for `exists`, report nothing there), so a test can break
// any single step of a save, a listing or a migration. Every call is recorded. Rules and
// records are guarded by a lock: a workspace writes its autosaves on a thread of its own.

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "document/PosixFileSystem.hpp"

namespace vorna::test {

enum class FileOperation {
  exists,
  createDirectories,
  listDirectory,
  readFile,
  writeNewFile,
  replaceFile,
  syncDirectory,
  moveItem,
  removeItem,
  removeAll,
};

class FaultInjectingFileSystem final : public FileSystem {
 public:
  using PathMatch = std::function<bool(const std::filesystem::path&)>;

  // Calls of `operation` whose (first) path matches fail from now on, once `skip` of them
  // have gone through.
  void failOn(FileOperation operation, PathMatch match, int skip = 0) {
    std::lock_guard guard(lock_);
    rules_.push_back({operation, std::move(match), skip, {}});
  }
  void failOn(FileOperation operation, std::string nameFragment, int skip = 0) {
    failOn(operation, nameContains(std::move(nameFragment)), skip);
  }
  // Calls of `operation` whose (first) path matches run `raise`, which throws whatever a
  // test needs (std::bad_alloc, a plain std::runtime_error), instead of failing with EIO.
  void raiseOn(FileOperation operation, PathMatch match, std::function<void()> raise) {
    std::lock_guard guard(lock_);
    rules_.push_back({operation, std::move(match), 0, std::move(raise)});
  }
  void clearFailures() {
    std::lock_guard guard(lock_);
    rules_.clear();
  }

  static PathMatch nameContains(std::string fragment) {
    return [fragment = std::move(fragment)](const std::filesystem::path& p) {
      return p.filename().string().find(fragment) != std::string::npos;
    };
  }
  static PathMatch anyPath() {
    return [](const std::filesystem::path&) { return true; };
  }

  std::optional<std::filesystem::path> dataDirectory;  // what userDataDirectory() answers
  bool reverseListings = false;                        // folder listings come out reversed
  // Read by a test while nothing else runs.
  mutable std::vector<std::pair<FileOperation, std::filesystem::path>> calls;

  std::optional<std::filesystem::path> userDataDirectory() const override { return dataDirectory; }
  bool exists(const std::filesystem::path& p) const override {
    if (fails(FileOperation::exists, p)) return false;
    return real_.exists(p);
  }
  void createDirectories(const std::filesystem::path& p) override {
    check(FileOperation::createDirectories, p);
    real_.createDirectories(p);
  }
  std::vector<DirectoryEntry> listDirectory(const std::filesystem::path& p) const override {
    check(FileOperation::listDirectory, p);
    auto entries = real_.listDirectory(p);
    if (reverseListings) std::reverse(entries.begin(), entries.end());
    return entries;
  }
  std::string readFile(const std::filesystem::path& p) const override {
    check(FileOperation::readFile, p);
    return real_.readFile(p);
  }
  std::string readPickedFile(const std::filesystem::path& p) const override {
    check(FileOperation::readFile, p);
    return real_.readPickedFile(p);
  }
  void writeNewFile(const std::filesystem::path& p, std::string_view contents) override {
    check(FileOperation::writeNewFile, p);
    real_.writeNewFile(p, contents);
  }
  void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) override {
    check(FileOperation::replaceFile, from);
    real_.replaceFile(from, to);
  }
  void syncDirectory(const std::filesystem::path& p) override {
    check(FileOperation::syncDirectory, p);
    real_.syncDirectory(p);
  }
  void moveItem(const std::filesystem::path& from, const std::filesystem::path& to) override {
    check(FileOperation::moveItem, from);
    real_.moveItem(from, to);
  }
  void removeItem(const std::filesystem::path& p) override {
    check(FileOperation::removeItem, p);
    real_.removeItem(p);
  }
  void removeAll(const std::filesystem::path& p) override {
    check(FileOperation::removeAll, p);
    real_.removeAll(p);
  }

  // How many recorded calls of `operation` there were.
  int count(FileOperation operation) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.first == operation; }));
  }

 private:
  struct Rule {
    FileOperation operation;
    PathMatch match;
    mutable int skip;
    std::function<void()> raise;  // none: fail with EIO
  };

  bool fails(FileOperation operation, const std::filesystem::path& p) const {
    std::function<void()> raise;
    bool fail = false;
    {
      std::lock_guard guard(lock_);
      calls.emplace_back(operation, p);
      for (const Rule& rule : rules_) {
        if (rule.operation != operation || !rule.match(p)) continue;
        if (rule.skip > 0) {
          --rule.skip;
        } else if (rule.raise) {
          raise = rule.raise;  // thrown at once: the later rules are not looked at
          break;
        } else {
          fail = true;
        }
      }
    }
    if (raise) raise();
    return fail;
  }
  void check(FileOperation operation, const std::filesystem::path& p) const {
    if (fails(operation, p))
      throw std::filesystem::filesystem_error("injected failure", p, std::make_error_code(std::errc::io_error));
  }

  PosixFileSystem real_;
  mutable std::mutex lock_;
  std::vector<Rule> rules_;  // guarded by lock_, as `calls` is
};

}  // namespace vorna::test
