#include "document/ProjectPackagePaths.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace vorna {
namespace fs = std::filesystem;

namespace {

// Every component is non-empty and not "..", and the path does not start at the root.
bool isPlainRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view component = path.substr(start, end - start);
    if (component.empty() || component == "..") return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

// Whether `inner` lies below `outer`, component by component (both already canonical).
bool isStrictlyInside(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator of `outer`
    if (i == inner.end() || *i != *o) return false;
  }
  for (; i != inner.end(); ++i)
    if (!i->empty()) return true;
  return false;
}

// Whether a symbolic link on the way from `package` down to `package / relative` points at
// nothing. Its target cannot be checked for containment, and writing through it would
// create a file wherever it points.
bool hasDanglingLinkOnTheWay(const fs::path& package, const fs::path& relative) {
  fs::path prefix = package;
  for (const auto& component : relative) {
    prefix /= component;
    std::error_code error;
    const auto linkStatus = fs::symlink_status(prefix, error);
    if (error || !fs::exists(linkStatus)) return false;  // nothing below can exist either
    if (fs::is_symlink(linkStatus) && !fs::exists(fs::status(prefix, error))) return true;
  }
  return false;
}

}  // namespace

ProjectPackagePaths::ProjectPackagePaths(fs::path packageFolder)
    : packageURL(std::move(packageFolder)),
      projectJSON(packageURL / "project.json"),
      timelineJSON(packageURL / "timeline.json"),
      assetsJSON(packageURL / "assets.json"),
      assetsDirectory(packageURL / "Assets"),
      watermarkAssetsDirectory(assetsDirectory / "Watermarks"),
      workspaceJSON(packageURL / "workspace.json"),
      workspaceBackupJSON(packageURL / "workspace.backup.json"),
      recoveryJSON(packageURL / "recovery.json") {}

std::optional<fs::path> ProjectPackagePaths::resolve(std::string_view relativePath) const {
  if (!isPlainRelativePath(relativePath)) return std::nullopt;
  const fs::path joined = (packageURL / fs::path(relativePath)).lexically_normal();

  std::error_code error;
  const fs::path package = fs::weakly_canonical(packageURL, error);
  if (error) return std::nullopt;
  const fs::path target = fs::weakly_canonical(joined, error);
  if (error) return std::nullopt;
  if (!isStrictlyInside(target, package)) return std::nullopt;
  if (hasDanglingLinkOnTheWay(packageURL, fs::path(relativePath))) return std::nullopt;
  return joined;
}

}  // namespace vorna
