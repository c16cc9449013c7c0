#include "document/AssetFileReferences.hpp"

#include <optional>
#include <string_view>

namespace vorna {

namespace {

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

}  // namespace vorna
