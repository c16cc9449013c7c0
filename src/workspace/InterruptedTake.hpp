#pragma once

// What a session that was cut off mid-take left in its package: the files of the take that
// was recording, and how much of it can still be played.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/Uuid.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

// The package-relative paths of the raw and audio files recorded under `segmentID`, raw files
// first, each path once, in list order.
std::vector<std::string> takeFilePaths(const std::vector<RawRecordingAsset>& rawAssets,
                                       const std::vector<AudioRecordingAsset>& audioAssets, const Uuid& segmentID);
std::vector<std::string> takeFilePaths(const WorkspaceAutosaveSnapshot& snapshot, const Uuid& segmentID);

// How much of a take plays, from the length each of its files decodes to.
struct PlayableTake {
  // Where the take's media end, in seconds of its media: the shortest of the files that play
  // at least the shortest span of the timeline. None when no file plays that long.
  std::optional<double> length;
  // The files that do not play at all, as given: missing, not a regular file, or nothing of
  // them decodes. A take keeps its other files without them (a take without sound is still a
  // take). A file that plays less than the shortest span is neither: it stays with a kept
  // take, and bounds nothing.
  std::vector<std::string> unplayable;
};

// How much of the take of the files at `relativePaths` plays, from the length each decodes to
// (`lengths[i]` for `relativePaths[i]`, as `recordedFileLength` reads it; none: the file does
// not decode).
PlayableTake playableTake(const std::vector<std::string>& relativePaths,
                          const std::vector<std::optional<double>>& lengths);

// How long the file at `file` plays as a recorded take's file (`decodedMediaLength`, a picture
// lasting one frame of the recorders' rate); none when it is missing or does not decode.
// Blocking, any thread: reads the index of every fragment of the file and decodes its last
// key-frame interval (about 50 ms for ten minutes of a small picture; the workspace reads it on
// its probe thread).
std::optional<double> recordedFileLength(const std::optional<std::filesystem::path>& file);

}  // namespace vorna
