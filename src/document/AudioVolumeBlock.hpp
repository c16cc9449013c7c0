#pragma once

#include <string>

#include "document/Json.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// A volume override over a span (timeline seconds) of one segment's audio. 100 percent
// leaves the audio as recorded, 0 silences it; the editing engine keeps the value within
// 0...200, while reading accepts any number.
struct AudioVolumeBlock {
  Uuid id;
  Uuid segmentID;  // the segment whose audio this changes; not checked against the timeline
  double startTime = 0;
  double endTime = 0;
  double volumePercent = 100;

  // The label of a volume in decibels: "-∞ dB" at or below 0 percent (and for NaN), "0 dB"
  // within 0.05 dB of unity, otherwise the level with a sign and one decimal ("+3.5 dB",
  // "-6.0 dB"). Percentages above 200 are labelled as 200. Independent of the locale.
  static std::string decibelLabel(double percent);

  friend bool operator==(const AudioVolumeBlock&, const AudioVolumeBlock&) = default;
};

namespace json {
template <>
struct Coder<AudioVolumeBlock> {
  static Json encode(const AudioVolumeBlock& value);
  static AudioVolumeBlock decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
