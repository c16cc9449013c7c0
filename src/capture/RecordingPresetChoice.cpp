#include "capture/RecordingPresetChoice.hpp"

#include <array>
#include <cmath>

namespace vorna {

namespace {

bool isTime(double seconds) { return std::isfinite(seconds) && seconds > 0; }

}  // namespace

std::span<const std::string> recordingPresetCandidates() {
  static const std::array<std::string, 3> candidates{"veryfast", "superfast", "ultrafast"};
  return candidates;
}

double recordingEncodeBudgetSeconds(double framesPerSecond, double share) {
  if (!(framesPerSecond > 0) || !(share > 0)) return 0;
  return share / framesPerSecond;
}

std::optional<std::string> chooseRecordingPreset(std::span<const PresetSpeed> measured, double budgetSeconds) {
  std::optional<std::string> fastest;
  for (const PresetSpeed& speed : measured) {
    if (!isTime(speed.secondsPerFrame)) continue;
    if (speed.secondsPerFrame <= budgetSeconds) return speed.preset;
    fastest = speed.preset;
  }
  return fastest;
}

}  // namespace vorna
