#include "capture/x11/ProcessName.hpp"

#include <charconv>
#include <fstream>

namespace vorna::x11 {

std::optional<std::string> processName(std::int32_t processID) {
  if (processID <= 0) return std::nullopt;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, processID).ptr;
  std::ifstream comm("/proc/" + std::string(digits, end) + "/comm");
  std::string name;
  if (!comm || !std::getline(comm, name) || name.empty()) return std::nullopt;
  return name;
}

}  // namespace vorna::x11
