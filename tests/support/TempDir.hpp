#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace vorna::test {

// A fresh folder that is removed with everything in it when the value goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// A test fixture with a temporary folder, `dir`.
class TempDirTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// Writes `contents` to `path`, creating parent folders.
void writeFile(const std::filesystem::path& path, std::string_view contents);
// The whole file as text.
std::string readFile(const std::filesystem::path& path);

}  // namespace vorna::test
