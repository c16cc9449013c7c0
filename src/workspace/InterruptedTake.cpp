#include "workspace/InterruptedTake.hpp"

#include <algorithm>
#include <system_error>

#include "capture/RecordingMediaSettings.hpp"
#include "media/DecodedLength.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {

std::vector<std::string> takeFilePaths(const WorkspaceAutosaveSnapshot& snapshot, const Uuid& segmentID) {
  std::vector<std::string> paths;
  const auto add = [&](const std::optional<Uuid>& of, const std::string& path) {
    if (of && *of == segmentID && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  };
  for (const RawRecordingAsset& asset : snapshot.rawAssets) add(asset.segmentID, asset.relativePath);
  for (const AudioRecordingAsset& asset : snapshot.audioAssets) add(asset.segmentID, asset.relativePath);
  return paths;
}

std::optional<double> recoverableTakeLength(const std::vector<std::optional<std::filesystem::path>>& files) {
  if (files.empty()) return std::nullopt;
  // A recorded picture lasts one frame of the recorders' rate.
  const double pictureLength = 1.0 / recordingVideoSettings(recordingCanvas(2, 2)).nominalFrameRate;
  std::optional<double> shortest;
  for (const std::optional<std::filesystem::path>& file : files) {
    std::error_code error;
    if (!file || !std::filesystem::is_regular_file(*file, error)) return std::nullopt;
    const std::optional<double> length = decodedMediaLength(*file, pictureLength);
    if (!length) return std::nullopt;
    shortest = std::min(shortest.value_or(*length), *length);
  }
  if (!shortest || *shortest < kMinimumSpan) return std::nullopt;
  return shortest;
}

}  // namespace vorna
