#pragma once

#include <filesystem>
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

}  // namespace vorna
