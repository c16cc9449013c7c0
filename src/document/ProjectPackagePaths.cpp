/*
 * Names the places inside a project package and decides whether a path read from a document may be
 * used. A path first passes a check of its text, then its real location is worked out with links
 * followed and compared with the package's, and last the way down is searched for links to
 * nothing. The resolver remembers what it looked up, so one instance should serve one short pass;
 * ProjectPackagePaths::resolve makes a new one per call.
 */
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
    // For "Assets/a.mov" the first round ends at 6 and the second, finding no slash, at the size,
    // 12. A trailing "/" leaves an empty last component, which is refused.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view component = path.substr(start, end - start);
    if (component.empty() || component == "..") return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

// Whether `inner` lies below `outer`, component by component (both already canonical).
bool isStrictlyInside(const fs::path& inner, const fs::path& outer) {
  // Comparing whole components keeps "/p/ab" from passing as inside "/p/a", which a text prefix
  // test would allow.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator of `outer`
    if (i == inner.end() || *i != *o) return false;
  }
  // Something must be left over: "/p/a/x" in "/p/a" leaves "x", while the folder itself leaves
  // nothing and is refused.
  for (; i != inner.end(); ++i)
    if (!i->empty()) return true;
  return false;
}

}  // namespace

// The initializers build on earlier members, so packageURL must stay declared first and
// assetsDirectory before watermarkAssetsDirectory.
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
  return ProjectPackagePathResolver(*this).resolve(relativePath);
}

const ProjectPackagePathResolver::LinkStatus& ProjectPackagePathResolver::linkStatus(const fs::path& location) {
  // Failures are remembered as well. The returned reference survives later insertions, since an
  // unordered_map does not move its elements.
  const auto known = linkStatuses_.find(location.native());
  if (known != linkStatuses_.end()) return known->second;
  LinkStatus found;
  found.status = fs::symlink_status(location, found.error);
  return linkStatuses_.emplace(location.native(), found).first->second;
}

bool ProjectPackagePathResolver::hasDanglingLinkOnTheWay(const fs::path& relative) {
  fs::path prefix = paths_.packageURL;
  for (const auto& component : relative) {
    prefix /= component;
    const LinkStatus& link = linkStatus(prefix);
    if (link.error || !fs::exists(link.status)) return false;  // nothing below can exist either
    std::error_code error;
    // symlink_status sees the link itself and status its target; a link that exists with a target
    // that does not is a dangling one.
    if (fs::is_symlink(link.status) && !fs::exists(fs::status(prefix, error))) return true;
  }
  return false;
}

const std::optional<fs::path>& ProjectPackagePathResolver::weaklyCanonical(const fs::path& folder) {
  const auto known = folders_.find(folder);
  if (known != folders_.end()) return known->second;
  std::error_code error;
  fs::path location = fs::weakly_canonical(folder, error);
  return folders_.emplace(folder, error ? std::nullopt : std::optional<fs::path>(std::move(location))).first->second;
}

std::optional<fs::path> ProjectPackagePathResolver::resolve(std::string_view relativePath) {
  if (!isPlainRelativePath(relativePath)) return std::nullopt;
  const fs::path joined = (paths_.packageURL / fs::path(relativePath)).lexically_normal();

  const std::optional<fs::path> package = weaklyCanonical(paths_.packageURL);
  if (!package) return std::nullopt;
  // A last component that is no link adds only its name to its folder's location; a link
  // is followed from the top.
  std::optional<fs::path> target;
  const fs::path name = joined.filename();
  const LinkStatus& lastLink = linkStatus(joined);
  const fs::file_status last = lastLink.status;
  const std::error_code error = lastLink.error;
  const bool plainName = !name.empty() && name != "." && name != "..";
  // A missing file may come with an error code as well as the type not_found. That is acceptable
  // here, as existence is the caller's question; other errors take the branch that follows the
  // whole path.
  if (plainName && !fs::is_symlink(last) && (!error || last.type() == fs::file_type::not_found)) {
    const std::optional<fs::path>& folder = weaklyCanonical(joined.parent_path());
    if (folder) target = (*folder / name).lexically_normal();
  } else {
    std::error_code followError;
    fs::path followed = fs::weakly_canonical(joined, followError);
    if (!followError) target = std::move(followed);
  }
  if (!target) return std::nullopt;
  if (!isStrictlyInside(*target, *package)) return std::nullopt;
  // Needed besides the containment test, because weakly_canonical does not fail on a link whose
  // target is missing.
  if (hasDanglingLinkOnTheWay(fs::path(relativePath))) return std::nullopt;
  // Returns the path as joined, not the followed target, so results stay expressed relative to the
  // package folder the caller gave.
  return joined;
}

}  // namespace vorna
