/*
 * Fills two plain values for an export: the settings recorded for a preset, and the render request
 * assembled from a snapshot, with its relative paths turned into file locations. The two functions
 * do not depend on each other and keep no state between calls.
 */
#include "export/ExportRequestBuilder.hpp"

namespace vorna {

ExportSettings committedExportSettings(ExportPreset preset, std::optional<std::string> baseName) {
  ExportSettings settings;
  settings.preset = preset;
  settings.resolutionWidth = defaultWidth(preset);
  settings.resolutionHeight = defaultHeight(preset);
  settings.framesPerSecond = kDefaultFramesPerSecond;
  settings.codec = kDefaultExportCodec;
  settings.lastExportBaseName = std::move(baseName);
  return settings;
}

ExportRenderRequest makeFullExportRequest(const WorkspaceAutosaveSnapshot& snapshot, const ProjectPackagePaths& paths,
                                          std::filesystem::path outputURL) {
  ExportRenderRequest request;
  request.timeline = snapshot.timeline;
  request.metadata = snapshot.metadata;
  request.rawAssets = snapshot.rawAssets;
  request.audioAssets = snapshot.audioAssets;
  for (const RawRecordingAsset& asset : snapshot.rawAssets)
    if (auto url = paths.resolve(asset.relativePath)) request.rawAssetURLs.emplace(asset.id, std::move(*url));
  for (const AudioRecordingAsset& asset : snapshot.audioAssets)
    if (auto url = paths.resolve(asset.relativePath)) request.audioAssetURLs.emplace(asset.id, std::move(*url));
  request.isAudioMuted = snapshot.isAudioMuted;
  if (const auto& custom = snapshot.metadata.watermarkSettings.customImageRelativePath) {
    // The overload that takes an error code keeps a failed file check from throwing: the answer is
    // then false and the request goes out without a custom watermark. The test of url comes first
    // because it may be dereferenced only when the path resolved.
    std::error_code error;
    if (auto url = paths.resolve(*custom); url && std::filesystem::is_regular_file(*url, error))
      request.customWatermarkURL = std::move(*url);
  }
  request.outputURL = std::move(outputURL);
  return request;
}

}  // namespace vorna
