/*
 * Decides whether a file on disk is still needed by a project package, by comparing places on disk
 * rather than path strings. Stored relative paths go through the package's resolve first, and each
 * location it gives is then compared with the file in question. The removal check builds on the
 * reference check and answers false as soon as one of its tests fails, so true comes only after
 * all of them.
 */
#include "document/AssetFileReferences.hpp"

#include <optional>
#include <string_view>

namespace vorna {

namespace {

// Asking the file system first lets two spellings, or a link and its target, count as one place.
// The fallback compares text with "." and ".." folded away, so it knows nothing of links.
bool sameLocation(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  // Both exist when it matters (a file about to be replaced); fall back to the spelled paths.
  if (std::filesystem::equivalent(a, b, error)) return true;
  return a.lexically_normal() == b.lexically_normal();
}

}  // namespace

bool isReferencedByAssets(const std::filesystem::path& file, const ProjectPackagePaths& paths,
                          const std::vector<RawRecordingAsset>& rawAssets,
                          const std::vector<AudioRecordingAsset>& audioAssets) {
  const auto names = [&](std::string_view relativePath) {
    const std::optional<std::filesystem::path> location = paths.resolve(relativePath);
    return location && sameLocation(*location, file);
  };
  for (const auto& asset : rawAssets) {
    if (names(asset.relativePath)) return true;
  }
  for (const auto& asset : audioAssets) {
    if (names(asset.relativePath)) return true;
  }
  return false;
}

namespace {

// Whether `inner` lies strictly below `folder`; both are canonical.
bool isStrictlyInside(const std::filesystem::path& inner, const std::filesystem::path& folder) {
  auto a = folder.begin();
  auto b = inner.begin();
  for (; a != folder.end(); ++a, ++b) {
    if (b == inner.end() || *a != *b) return false;
  }
  // Nothing left of the inner path means it is the folder itself, which does not count as inside.
  return b != inner.end();
}

}  // namespace

bool isUnneededAssetFile(const std::filesystem::path& file, const ProjectPackagePaths& paths,
                         const std::vector<RawRecordingAsset>& rawAssets,
                         const std::vector<AudioRecordingAsset>& audioAssets,
                         const std::vector<std::string>& otherRelativePaths) {
  std::error_code error;
  // symlink_status looks at the link itself; plain status would follow it and accept a link to a
  // regular file.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return false;
  const std::filesystem::path location = std::filesystem::canonical(file, error);
  if (error) return false;
  // Both sides must be canonical, since the component comparison cannot see through links or "..".
  const std::filesystem::path assets = std::filesystem::canonical(paths.assetsDirectory, error);
  if (error || !isStrictlyInside(location, assets)) return false;
  for (const std::filesystem::path& document : {paths.projectJSON, paths.timelineJSON, paths.assetsJSON,
                                                paths.workspaceJSON, paths.workspaceBackupJSON, paths.recoveryJSON}) {
    if (sameLocation(document, file)) return false;
  }
  if (isReferencedByAssets(file, paths, rawAssets, audioAssets)) return false;
  for (const std::string& relativePath : otherRelativePaths) {
    const std::optional<std::filesystem::path> named = paths.resolve(relativePath);
    if (named && sameLocation(*named, file)) return false;
  }
  return true;
}

}  // namespace vorna
