#pragma once

#include <filesystem>

namespace vorna {

// Whether the file at `file` is a usable recorded video: it exists, opens as MP4 or
// QuickTime (mov demuxer, local file only), has a video stream and states a length that is
// finite and above 0.05 s. A take cut off before its index was written does not open. Every
// failure is false. Blocking, any thread; reads only the file.
bool hasPlayableVideo(const std::filesystem::path& file);

}  // namespace vorna
