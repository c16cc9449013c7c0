#pragma once

#include <optional>

#include "document/Json.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// One recorded span of the timeline. Times are timeline seconds, except `mediaStartTime`,
// which is the position in the segment's media that plays at `startTime` (0 for a segment
// made by recording).
struct RecordingSegment {
  Uuid id;
  // The segment whose recorded media this one plays (set on pieces cut or split off another
  // segment); none for a segment made by recording, which plays the media under its own id.
  std::optional<Uuid> sourceSegmentID;
  double startTime = 0;
  // None while the segment is still being recorded (an open segment).
  std::optional<double> endTime;
  double mediaStartTime = 0;

  bool isOpen() const { return !endTime.has_value(); }
  // `endTime`, or the timeline's duration while the segment is open.
  double effectiveEnd(double timelineDuration) const { return endTime.value_or(timelineDuration); }
  // The media time that plays at timeline time `time` inside this segment.
  double mediaTime(double time) const { return mediaStartTime + (time - startTime); }
  // The identifier the segment's media files are recorded under.
  const Uuid& mediaSegmentID() const { return sourceSegmentID ? *sourceSegmentID : id; }

  friend bool operator==(const RecordingSegment&, const RecordingSegment&) = default;
};

namespace json {
// `sourceSegmentID` and `endTime` are written only when present; `mediaStartTime` reads as
// 0 when missing or null.
template <>
struct Coder<RecordingSegment> {
  static Json encode(const RecordingSegment& value);
  static RecordingSegment decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
