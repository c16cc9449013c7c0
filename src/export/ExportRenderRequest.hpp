#pragma once

#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/ProjectMetadata.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// Everything one render needs, as a plain value: the renderer takes its own copy, so the
// caller may change or drop its project while the render runs on another thread. File
// locations are already resolved against the package (ProjectPackagePaths::resolve).
struct ExportRenderRequest {
  TimelineProject timeline;  // `duration` is the length of the video
  ProjectMetadata metadata;  // export settings, base composition, watermark settings
  std::vector<RawRecordingAsset> rawAssets;
  std::vector<AudioRecordingAsset> audioAssets;
  std::unordered_map<Uuid, std::filesystem::path> rawAssetURLs;    // by asset id
  std::unordered_map<Uuid, std::filesystem::path> audioAssetURLs;  // by asset id
  bool isAudioMuted = false;                                       // true: no audio track
  std::optional<std::filesystem::path> customWatermarkURL;         // only when the workspace found the file
  std::filesystem::path outputURL;                                 // the MP4 file to produce

  friend bool operator==(const ExportRenderRequest&, const ExportRenderRequest&) = default;
};

}  // namespace vorna
