#pragma once

#include <filesystem>

namespace vorna {

// What the check of a recorded video found.
enum class RecordedVideoCheck {
  // The file exists, opens as MP4 or QuickTime (mov demuxer, local file only), has a video
  // stream and states a length that is finite and above 0.05 s.
  usable,
  // The file is missing, or was read and is no such video (a take cut off before its index
  // was written does not open).
  unusable,
  // The file could not be read (the system refused or failed: EACCES, EIO): what it holds is
  // not known.
  unreadable,
};

// Checks the file at `file` as a recorded video. Blocking, any thread; reads only the file.
RecordedVideoCheck checkRecordedVideo(const std::filesystem::path& file);

// Whether `checkRecordedVideo` finds the file usable; every failure is false.
bool hasPlayableVideo(const std::filesystem::path& file);

}  // namespace vorna
