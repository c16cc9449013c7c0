/*
 * Looks up a process's names in its folder under /proc and returns nothing where a file cannot be
 * read.
 */
#include "capture/x11/ProcessName.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vorna::x11 {

namespace {

// Zero and negative numbers name no single process. Other 32-bit numbers have at most ten digits,
// so the buffer holds them and the conversion cannot fail.
std::optional<std::filesystem::path> procDirectory(std::int32_t processID) {
  if (processID <= 0) return std::nullopt;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, processID).ptr;
  return std::filesystem::path("/proc") / std::string(digits, end);
}

// The last part of `path`, without the " (deleted)" the kernel adds for a replaced file.
std::optional<std::string> lastPart(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  constexpr std::string_view kDeleted = " (deleted)";
  // "tool (deleted)" becomes "tool", while a name that is nothing but the suffix is kept whole.
  if (name.size() > kDeleted.size() && name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

std::optional<std::string> processName(std::int32_t processID) {
  const auto directory = procDirectory(processID);
  if (!directory) return std::nullopt;
  std::ifstream comm(*directory / "comm");
  std::string name;
  if (!comm || !std::getline(comm, name) || name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> executableName(std::int32_t processID) {
  const auto directory = procDirectory(processID);
  if (!directory) return std::nullopt;
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(*directory / "exe", error);
  if (!error) {
    if (auto name = lastPart(target)) return name;
  }
  // Another user's process hides its executable; its command line is still readable.
  std::ifstream cmdline(*directory / "cmdline", std::ios::binary);
  std::string first;
  // Zero bytes separate the arguments, so this reads just the first. A kernel thread has an empty
  // command line and ends here without a name.
  if (!cmdline || !std::getline(cmdline, first, '\0') || first.empty()) return std::nullopt;
  return lastPart(first);
}

}  // namespace vorna::x11
