#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace vorna {

// The locations of the documents and folders of one project package. Building it touches
// nothing on disk.
struct ProjectPackagePaths {
  explicit ProjectPackagePaths(std::filesystem::path packageFolder);

  std::filesystem::path packageURL;                // the package folder itself
  std::filesystem::path projectJSON;               // "project.json"
  std::filesystem::path timelineJSON;              // "timeline.json"
  std::filesystem::path assetsJSON;                // "assets.json"
  std::filesystem::path assetsDirectory;           // "Assets"
  std::filesystem::path watermarkAssetsDirectory;  // "Assets/Watermarks"
  std::filesystem::path workspaceJSON;             // "workspace.json"
  std::filesystem::path workspaceBackupJSON;       // "workspace.backup.json"
  std::filesystem::path recoveryJSON;              // "recovery.json"

  // The location of a file named by a package-relative path read from a document (an
  // asset's `relativePath`, the watermark's `customImageRelativePath`). Every such path is
  // outside input and goes through here, never through a plain join.
  //
  // Returns none (the file counts as missing) for an empty path, a path holding a NUL
  // character, an absolute path, a path with an empty component ("Assets//a.mov", a
  // trailing "/") or a ".." component, and for a path whose location, once the symbolic
  // links that exist on disk are followed, is not strictly inside the package folder (so a
  // link inside the package cannot lead out of it, and the folder itself is no file), or
  // that passes a symbolic link pointing at nothing.
  // Otherwise returns the package folder joined with the path. Whether the file exists is
  // the caller's question; only links on the way are read.
  std::optional<std::filesystem::path> resolve(std::string_view relativePath) const;

  friend bool operator==(const ProjectPackagePaths&, const ProjectPackagePaths&) = default;
};

// `ProjectPackagePaths::resolve` for many paths of one package, as one pass over the disk:
// the package folder's location and that of each folder holding a named file are looked up
// once (a package's assets share a folder), and so is what stands at each location on the
// way (a file, a folder, a link). For a short pass such as summarising a package:
// links changed on disk while it runs may go unnoticed. Not thread-safe.
class ProjectPackagePathResolver {
 public:
  // `paths` must outlive the resolver.
  explicit ProjectPackagePathResolver(const ProjectPackagePaths& paths) : paths_(paths) {}

  // Exactly what `paths.resolve(relativePath)` returns.
  std::optional<std::filesystem::path> resolve(std::string_view relativePath);

 private:
  // The location of `folder` with the links that exist followed (std::filesystem's weakly
  // canonical form); none when it cannot be found out.
  const std::optional<std::filesystem::path>& weaklyCanonical(const std::filesystem::path& folder);

  // What stands at a location, its symbolic link not followed.
  struct LinkStatus {
    std::filesystem::file_status status;
    std::error_code error;
  };
  const LinkStatus& linkStatus(const std::filesystem::path& location);

  // Whether a symbolic link on the way from the package folder down to `relative` points at
  // nothing. Its target cannot be checked for containment, and writing through it would
  // create a file wherever it points.
  bool hasDanglingLinkOnTheWay(const std::filesystem::path& relative);

  const ProjectPackagePaths& paths_;
  std::map<std::filesystem::path, std::optional<std::filesystem::path>> folders_;
  std::unordered_map<std::string, LinkStatus> linkStatuses_;  // by location
};

}  // namespace vorna
