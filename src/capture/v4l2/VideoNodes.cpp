/*
 * Finds the video nodes of a device directory, puts them in numeric order and looks up their by-id
 * names. Directory errors end a walk without an exception, so a missing directory simply gives no
 * entries.
 */
#include "capture/v4l2/VideoNodes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

namespace vorna::v4l2 {

namespace {

constexpr std::string_view kNodePrefix = "video";

// The number of a node called "video<number>", or nothing for any other name.
std::optional<unsigned> nodeNumber(const std::string& name) {
  if (!name.starts_with(kNodePrefix) || name.size() == kNodePrefix.size()) return std::nullopt;
  unsigned number = 0;
  const char* first = name.data() + kNodePrefix.size();
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, number);
  // The whole rest of the name must be a number that fits: "video0a" is refused, and so is a
  // number too large for unsigned.
  if (error != std::errc() || end != last) return std::nullopt;
  return number;
}

}  // namespace

std::vector<std::filesystem::path> videoNodes(const std::filesystem::path& deviceDirectory) {
  std::vector<std::pair<unsigned, std::filesystem::path>> numbered;
  std::error_code error;
  for (std::filesystem::directory_iterator it(deviceDirectory, error), end; !error && it != end; it.increment(error)) {
    if (const auto number = nodeNumber(it->path().filename().string())) numbered.emplace_back(*number, it->path());
  }
  // Sorting by number puts video2 before video10, which sorting by name would not.
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::filesystem::path> nodes;
  nodes.reserve(numbered.size());
  for (auto& [number, path] : numbered) nodes.push_back(std::move(path));
  return nodes;
}

std::optional<std::string> byIdName(const std::filesystem::path& node, const std::filesystem::path& byIdDirectory) {
  std::error_code error;
  // By-id entries are links, so both sides are resolved to their real paths before they are
  // compared.
  const auto target = std::filesystem::canonical(node, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(byIdDirectory, error), end; !error && it != end; it.increment(error)) {
    std::error_code linkError;
    const auto resolved = std::filesystem::canonical(it->path(), linkError);
    // A dangling link is passed over; its separate error code keeps it from ending the loop, which
    // stops on `error`.
    if (!linkError && resolved == target) names.push_back(it->path().filename().string());
  }
  if (names.empty()) return std::nullopt;
  // Several links may name one node; the smallest name is the same on every call.
  return *std::min_element(names.begin(), names.end());
}

bool videoNodesAccessible(const std::filesystem::path& deviceDirectory) {
  const auto nodes = videoNodes(deviceDirectory);
  // Without nodes there is nothing to be denied, so this counts as accessible.
  if (nodes.empty()) return true;
  // One node that opens is enough; false means that nodes exist and none could be opened.
  return std::any_of(nodes.begin(), nodes.end(), [](const std::filesystem::path& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  });
}

}  // namespace vorna::v4l2
