#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorna::v4l2 {

// The video device nodes ("video" followed by a number) of `deviceDirectory`, in the order of
// their numbers. Empty when the folder cannot be read.
std::vector<std::filesystem::path> videoNodes(const std::filesystem::path& deviceDirectory);

// The name under `byIdDirectory` (for example "usb-Vendor_Camera_1234-video-index0") whose
// link resolves to `node`, or nothing.
std::optional<std::string> byIdName(const std::filesystem::path& node, const std::filesystem::path& byIdDirectory);

// Whether the video nodes of `deviceDirectory` can be used: true when there are none, or when
// at least one of them opens for reading and writing.
bool videoNodesAccessible(const std::filesystem::path& deviceDirectory);

}  // namespace vorna::v4l2
