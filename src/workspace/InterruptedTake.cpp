#include "workspace/InterruptedTake.hpp"

#include <algorithm>
#include <system_error>

#include "capture/RecordingMediaSettings.hpp"
#include "media/DecodedLength.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {

std::vector<std::string> takeFilePaths(const std::vector<RawRecordingAsset>& rawAssets,
                                       const std::vector<AudioRecordingAsset>& audioAssets, const Uuid& segmentID) {
  std::vector<std::string> paths;
  const auto add = [&](const std::optional<Uuid>& of, const std::string& path) {
    if (of && *of == segmentID && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  };
  for (const RawRecordingAsset& asset : rawAssets) add(asset.segmentID, asset.relativePath);
  for (const AudioRecordingAsset& asset : audioAssets) add(asset.segmentID, asset.relativePath);
  return paths;
}

std::vector<std::string> takeFilePaths(const WorkspaceAutosaveSnapshot& snapshot, const Uuid& segmentID) {
  return takeFilePaths(snapshot.rawAssets, snapshot.audioAssets, segmentID);
}

std::optional<double> recordedFileLength(const std::optional<std::filesystem::path>& file) {
  std::error_code error;
  if (!file || !std::filesystem::is_regular_file(*file, error)) return std::nullopt;
  // A recorded picture lasts one frame of the recorders' rate.
  const double pictureLength = 1.0 / recordingVideoSettings(recordingCanvas(2, 2)).nominalFrameRate;
  return decodedMediaLength(*file, pictureLength);
}

PlayableTake playableTake(const std::vector<std::string>& relativePaths,
                          const std::vector<std::optional<double>>& lengths) {
  PlayableTake take;
  for (std::size_t i = 0; i < relativePaths.size(); ++i) {
    const std::optional<double> length = i < lengths.size() ? lengths[i] : std::nullopt;
    if (!length) {
      take.unplayable.push_back(relativePaths[i]);
    } else if (*length >= kMinimumSpan) {
      take.length = std::min(take.length.value_or(*length), *length);
    }
  }
  return take;
}

}  // namespace vorna
