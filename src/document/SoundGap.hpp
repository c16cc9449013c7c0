#pragma once

#include <vector>

#include "document/Json.hpp"

namespace vorna {

// One stretch of a take's microphone file that holds silence in place of sound that never came
// (the sound server lost it, or the microphone delivered nothing there). Times are seconds of
// the file, whose start is the take's start: on the timeline, the stretch lies that far into
// the take's segment.
struct SoundGap {
  double start = 0;
  double duration = 0;

  friend bool operator==(const SoundGap&, const SoundGap&) = default;
};

// The seconds all of `gaps` last together.
double soundMissing(const std::vector<SoundGap>& gaps);

namespace json {
// Member by member, both required. Values are not checked.
template <>
struct Coder<SoundGap> {
  static Json encode(const SoundGap& value);
  static SoundGap decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
