#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/ProjectPackagePaths.hpp"
#include "document/RawRecordingAsset.hpp"

namespace vorna {

// Whether an asset record of the project names `file` (a location inside the package): its
// `relativePath`, resolved in the package as every stored path is, leads to the same place.
// A record whose path does not resolve names nothing.
bool isReferencedByAssets(const std::filesystem::path& file, const ProjectPackagePaths& paths,
                          const std::vector<RawRecordingAsset>& rawAssets,
                          const std::vector<AudioRecordingAsset>& audioAssets);

// Whether `file` may be removed as a file of the package that nothing needs: it is a regular
// file itself (no link, no folder), lies strictly inside the package's "Assets" folder once
// the links on the way are followed, is no document of the package, and neither an asset
// record nor any of `otherRelativePaths` (the watermark's image) leads to it, however their
// paths are spelled ("Assets/./a.mp4" and "Assets/a.mp4" name one file). False when any of
// this cannot be found out.
bool isUnneededAssetFile(const std::filesystem::path& file, const ProjectPackagePaths& paths,
                         const std::vector<RawRecordingAsset>& rawAssets,
                         const std::vector<AudioRecordingAsset>& audioAssets,
                         const std::vector<std::string>& otherRelativePaths);

}  // namespace vorna
