#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/Date.hpp"
#include "document/Json.hpp"
#include "document/SoundGap.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// One recorded microphone file.
//
// `relativePath` comes from a file and is outside input: locate the media only through
// `ProjectPackagePaths::resolve`, which refuses a path that would leave the package.
struct AudioRecordingAsset {
  Uuid id;
  std::optional<Uuid> segmentID;  // the recording segment the file belongs to
  std::string inputID;            // `id` of the microphone that was recorded
  std::string inputName;          // its `displayName`
  // Relative to the package folder: "Assets/audio-<first 8 digits of the segment id or
  // 'unsegmented'>.m4a".
  std::string relativePath;
  Date createdAt;
  std::optional<double> duration;  // seconds, when known
  // Where the file holds silence in place of sound that never came, in the order of the file.
  std::vector<SoundGap> soundGaps = {};

  friend bool operator==(const AudioRecordingAsset&, const AudioRecordingAsset&) = default;
};

namespace json {
// Member by member; `segmentID` and `duration` read as none when missing or null and are
// omitted when empty; `soundGaps` is omitted when empty and reads as none when missing, null or
// unreadable (a record from before gaps were kept; they are only a report). Values are not
// checked.
template <>
struct Coder<AudioRecordingAsset> {
  static Json encode(const AudioRecordingAsset& value);
  static AudioRecordingAsset decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
