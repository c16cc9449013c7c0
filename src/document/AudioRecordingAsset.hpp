#pragma once

#include <optional>
#include <string>

#include "document/Date.hpp"
#include "document/Json.hpp"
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

  friend bool operator==(const AudioRecordingAsset&, const AudioRecordingAsset&) = default;
};

namespace json {
// Member by member; `segmentID` and `duration` read as none when missing or null and are
// omitted when empty. Values are not checked.
template <>
struct Coder<AudioRecordingAsset> {
  static Json encode(const AudioRecordingAsset& value);
  static AudioRecordingAsset decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
