#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorna::x11 {

// The short name of a running process of this machine (its /proc "comm"), or nothing when
// there is no such process or its name cannot be read.
std::optional<std::string> processName(std::int32_t processID);

}  // namespace vorna::x11
