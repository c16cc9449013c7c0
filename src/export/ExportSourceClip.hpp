#pragma once

#include <filesystem>
#include <optional>

namespace vorna {

// One recorded video piece of one source slot, as the export reads it.
struct ExportSourceClip {
  std::filesystem::path url;                // the raw media file
  double startTime = 0;                     // where the piece starts on the timeline (seconds)
  double duration = 0;                      // its length on the timeline (seconds, greater than 0)
  double mediaStartTime = 0;                // the media time that plays at `startTime`
  std::optional<double> sourceAspectRatio;  // width over height of the recorded source

  friend bool operator==(const ExportSourceClip&, const ExportSourceClip&) = default;
};

// One recorded microphone piece, as the export's audio mix reads it.
struct ExportAudioClip {
  std::filesystem::path url;
  double startTime = 0;
  double duration = 0;
  double mediaStartTime = 0;

  friend bool operator==(const ExportAudioClip&, const ExportAudioClip&) = default;
};

}  // namespace vorna
