/*
 * Finds out what is left of a take in a chain of steps: its paths are gathered, each file is read
 * into a `TakeFileReading`, the readings are folded into a `PlayableTake`, and records are dropped
 * by that result. The steps share no state beyond the values passed along. Readings belong to
 * paths by index, so both lists must keep the same order.
 */
#include "workspace/InterruptedTake.hpp"

#include <algorithm>
#include <exception>
#include <system_error>

#include "capture/RecordingMediaSettings.hpp"
#include "media/DecodedLength.hpp"
#include "media/MediaError.hpp"
#include "timeline/TimeTolerance.hpp"
#include "workspace/WorkspaceErrorText.hpp"

namespace vorna {

std::vector<std::string> takeFilePaths(const std::vector<RawRecordingAsset>& rawAssets,
                                       const std::vector<AudioRecordingAsset>& audioAssets, const Uuid& segmentID) {
  std::vector<std::string> paths;
  const auto add = [&](const std::optional<Uuid>& of, const std::string& path) {
    // A record without a segment belongs to no take. The linear search keeps list order and drops
    // a path that two records share.
    if (of && *of == segmentID && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  };
  for (const RawRecordingAsset& asset : rawAssets) add(asset.segmentID, asset.relativePath);
  for (const AudioRecordingAsset& asset : audioAssets) add(asset.segmentID, asset.relativePath);
  return paths;
}

std::vector<std::string> takeFilePaths(const WorkspaceAutosaveSnapshot& snapshot, const Uuid& segmentID) {
  return takeFilePaths(snapshot.rawAssets, snapshot.audioAssets, segmentID);
}

std::vector<std::string> takeSoundPaths(const std::vector<AudioRecordingAsset>& audioAssets, const Uuid& segmentID) {
  return takeFilePaths({}, audioAssets, segmentID);
}

TakeFileReading readTakeFile(const std::optional<std::filesystem::path>& file) {
  if (!file) return TakeFileReading::missing();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(*file, error);
  // Tested before `error`, because a path that does not exist can set the error code as well; the
  // other way round, a missing file would count as unreadable and its record would stay.
  if (status.type() == std::filesystem::file_type::not_found) return TakeFileReading::missing();
  if (error) return TakeFileReading::unreadable(error.message());
  if (status.type() == std::filesystem::file_type::directory) return TakeFileReading::unreadable("It is a folder");
  if (status.type() != std::filesystem::file_type::regular) {
    return TakeFileReading::unreadable("It is not a regular file");
  }
  try {
    // A recorded picture lasts one frame of the recorders' rate.
    const double pictureLength = 1.0 / recordingVideoSettings(recordingCanvas(2, 2)).nominalFrameRate;
    const std::optional<double> length = decodedMediaLength(*file, pictureLength);
    return length ? TakeFileReading::plays(*length) : TakeFileReading::holdsNoMedia();
  } catch (const MediaError& failure) {
    // The underlying cause is preferred; the error's own text stands in when there is none.
    return TakeFileReading::unreadable(failure.cause().empty() ? failure.what() : failure.cause());
  } catch (...) {
    return TakeFileReading::unreadable(workspaceErrorText(std::current_exception()));
  }
}

PlayableTake playableTake(const std::vector<std::string>& relativePaths, const std::vector<TakeFileReading>& readings,
                          const std::vector<std::string>& soundPaths) {
  PlayableTake take;
  std::optional<double> soundLength;  // the shortest sound file that plays
  for (std::size_t i = 0; i < relativePaths.size(); ++i) {
    const TakeFileReading reading =
        i < readings.size() ? readings[i] : TakeFileReading::unreadable("The file was not read");
    switch (reading.outcome) {
      case TakeFileReading::Outcome::plays:
        // This `break` leaves the switch, not the loop: a file that plays too briefly sets no
        // length and joins no list.
        if (reading.length < kMinimumSpan) break;
        if (std::find(soundPaths.begin(), soundPaths.end(), relativePaths[i]) != soundPaths.end()) {
          soundLength = std::min(soundLength.value_or(reading.length), reading.length);
        } else {
          // With pictures of 12.0 and 11.5 seconds and a sound of 9.0, `take.length` becomes 11.5
          // and `soundLength` 9.0; the sound is then ignored.
          take.length = std::min(take.length.value_or(reading.length), reading.length);
        }
        break;
      case TakeFileReading::Outcome::holdsNoMedia:
        take.unplayable.push_back(relativePaths[i]);
        break;
      case TakeFileReading::Outcome::missing:
        take.missing.push_back(relativePaths[i]);
        break;
      case TakeFileReading::Outcome::unreadable:
        take.unreadable.push_back({relativePaths[i], reading.failure});
        break;
    }
  }
  // Without a picture that plays long enough, the sound decides: 9.0 in the same example. With
  // neither, the length stays empty.
  if (!take.length) take.length = soundLength;
  return take;
}

std::size_t dropTakeRecords(std::vector<RawRecordingAsset>& rawAssets, std::vector<AudioRecordingAsset>& audioAssets,
                            const Uuid& segmentID, const PlayableTake& take) {
  const bool takeGoes = !take.keepsTake();
  const auto listed = [](const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  };
  const auto goes = [&](const std::optional<Uuid>& of, const std::string& path) {
    if (!of || *of != segmentID) return false;
    // Unreadable files are not tested for here, which is what keeps their records while the take
    // stays.
    return takeGoes || listed(take.unplayable, path) || listed(take.missing, path);
  };
  // Only this count is returned. The audio records erased next are not in it, so zero does not
  // mean that nothing went.
  const std::size_t raw = std::erase_if(
      rawAssets, [&](const RawRecordingAsset& asset) { return goes(asset.segmentID, asset.relativePath); });
  std::erase_if(audioAssets,
                [&](const AudioRecordingAsset& asset) { return goes(asset.segmentID, asset.relativePath); });
  return raw;
}

}  // namespace vorna
