#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorna {

// What one x264 preset measured on this machine: the wall time it took to code one picture of
// the source's size (on the threads a take's encoder uses, beside whatever else was running),
// and the bytes it wrote per picture.
struct PresetSpeed {
  std::string preset;
  double secondsPerFrame = 0;
  double bytesPerFrame = 0;

  friend bool operator==(const PresetSpeed&, const PresetSpeed&) = default;
};

// The presets a take's picture may be coded with, best quality (fewest bytes) first.
std::span<const std::string> recordingPresetCandidates();

// The share of a frame interval a take's screen encoder may take: the rest is left for what
// a measurement does not run (the grab, the conversion to YUV, the camera's encoder and the
// microphone), which at 4K on four cores took about a third of the machine.
inline constexpr double kRecordingEncodeShare = 0.6;

// The wall time a take's encoder may spend on one picture at `framesPerSecond`.
double recordingEncodeBudgetSeconds(double framesPerSecond, double share = kRecordingEncodeShare);

// The preset a take codes its picture with, from what was measured (in any order; a
// measurement may stop early): of the candidates (`recordingPresetCandidates`) whose time per
// picture is within `budgetSeconds`, the best quality; when none is, the fastest measured. A
// figure that is no time (not finite, not above 0), or of no candidate, counts as not measured.
// None when nothing was measured.
std::optional<std::string> chooseRecordingPreset(std::span<const PresetSpeed> measured, double budgetSeconds);

}  // namespace vorna
