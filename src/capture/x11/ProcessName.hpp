#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorna::x11 {

// The short name of a running process of this machine (its /proc "comm", which Linux cuts to
// 15 characters), or nothing when there is no such process or its name cannot be read.
std::optional<std::string> processName(std::int32_t processID);

// The full file name of a running process's executable (the last part of its /proc "exe"
// link, else of the first word of its command line), or nothing when neither can be read.
std::optional<std::string> executableName(std::int32_t processID);

}  // namespace vorna::x11
