#include "capture/RecordingPresetChoice.hpp"

#include <algorithm>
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
  const std::span<const std::string> candidates = recordingPresetCandidates();
  std::optional<std::size_t> best;     // of those that hold the budget
  std::optional<std::size_t> fastest;  // of all measured
  for (const PresetSpeed& speed : measured) {
    const auto at = std::find(candidates.begin(), candidates.end(), speed.preset);
    if (at == candidates.end() || !isTime(speed.secondsPerFrame)) continue;
    const auto rank = static_cast<std::size_t>(at - candidates.begin());
    if (speed.secondsPerFrame <= budgetSeconds && (!best || rank < *best)) best = rank;
    if (!fastest || rank > *fastest) fastest = rank;
  }
  if (best) return candidates[*best];
  if (fastest) return candidates[*fastest];
  return std::nullopt;
}

}  // namespace vorna
