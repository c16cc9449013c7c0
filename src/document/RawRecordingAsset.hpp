#pragma once

#include <optional>
#include <string>

#include "document/Date.hpp"
#include "document/Json.hpp"
#include "document/RecordedFrameCounts.hpp"
#include "document/SourceID.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// One recorded video file of a source slot.
//
// `relativePath` comes from a file and is outside input: locate the media only through
// `ProjectPackagePaths::resolve`, which refuses a path that would leave the package.
struct RawRecordingAsset {
  Uuid id;
  SourceID sourceID = SourceID::source1;  // the slot whose source was recorded
  std::optional<Uuid> segmentID;          // the recording segment the file belongs to
  SourceKind kind = SourceKind::displayCapture;
  std::string relativePath;                 // relative to the package folder, "Assets/<file name>"
  Date createdAt;                           // when the file was started
  std::optional<double> duration;           // media length in seconds, when known
  std::optional<double> sourceAspectRatio;  // width over height of the captured frames, once known
  // How the file's intervals were filled, once the take has stopped (screens only; none in a
  // project recorded before they were counted).
  std::optional<RecordedFrameCounts> frameCounts = std::nullopt;

  friend bool operator==(const RawRecordingAsset&, const RawRecordingAsset&) = default;
};

namespace json {
// Member by member; the four optional members read as none when missing or null and are
// omitted when empty. Values are not checked (a negative duration or a ratio of 0 is kept);
// frame counts that cannot be read are only a report, and read as none rather than failing
// the record.
// A bare array of these is the package's asset list document.
template <>
struct Coder<RawRecordingAsset> {
  static Json encode(const RawRecordingAsset& value);
  static RawRecordingAsset decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
