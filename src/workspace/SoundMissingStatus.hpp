#pragma once

// What the workspace tells the creator about the sound a take's microphone file holds silence
// for instead (`SoundGap`): while the take records and after it, once the stretches come to
// `kSoundMissingShown` together. It shares the frame loss's status (FrameLossStatus.hpp): one
// text, whose first line is the headline the workspace's header shows. Pure functions.

#include <string>
#include <vector>

#include "document/SoundGap.hpp"

namespace vorna {

inline constexpr double kSoundMissingShown = 0.1;

// "Sound missing 2.4 s", then a line with the microphone's name (`microphone`; "Microphone"
// when it has none) and where each stretch begins on the timeline, the take beginning at
// `takeStart` seconds ("Desk microphone: 1.2 s at 00:12, 1.2 s at 01:05"; after four of them,
// how many more). Empty when less is missing.
std::string soundMissingStatus(const std::vector<SoundGap>& gaps, const std::string& microphone, double takeStart);

// The frames' status and the sound's as one: both headlines on the first line
// ("Take dropped 3.4% · Sound missing 2.4 s"), then the lines of each. Either may be empty.
std::string takeLossStatus(const std::string& frames, const std::string& sound);

}  // namespace vorna
