#pragma once

// What a session that was cut off mid-take left in its package: the files of the take that
// was recording, and how much of it can still be played.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/Uuid.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

// The package-relative paths of the raw and audio files recorded under `segmentID`, raw files
// first, each path once, in list order.
std::vector<std::string> takeFilePaths(const WorkspaceAutosaveSnapshot& snapshot, const Uuid& segmentID);

// The length, in seconds of the take's media, that every one of its files decodes to (the
// shortest; see `decodedMediaLength`, a picture lasting one frame of the recorders' rate):
// none when there is no file, when a file is missing (an empty location) or cannot be read,
// or when less than the shortest span of the timeline would remain. Blocking: reads the
// files' indexes and their last second or so.
std::optional<double> recoverableTakeLength(const std::vector<std::optional<std::filesystem::path>>& files);

}  // namespace vorna
