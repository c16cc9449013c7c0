/*
 * Reduces an audio file's samples to the bar heights of one clip. waveformBarCount turns a width
 * into a number of bars, visibleWaveformSamples cuts out the part of the file that the clip
 * covers, and waveformBarSamples fits that part to the bar count. The slice is a view of the
 * caller's samples, which have to outlive it.
 */
#include "ui/timeline/AudioWaveformBars.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

int waveformBarCount(double width) {
  if (!(width > 0) || !std::isfinite(width)) return 1;
  // Capped before the cast, because converting a double too large for int is undefined. A width of
  // 10 gives 3 bars.
  return std::max(1, static_cast<int>(std::min(width / kWaveformBarPitch, 1e9)));
}

std::span<const float> visibleWaveformSamples(std::span<const float> samples, double mediaStartTime,
                                              double clipDuration, std::optional<double> assetDuration) {
  if (!assetDuration || !(*assetDuration > 0) || !(clipDuration > 0) || !std::isfinite(*assetDuration)) {
    return samples;
  }
  const double a = *assetDuration;
  const double m = std::isfinite(mediaStartTime) ? mediaStartTime : 0.0;
  const double c = std::isfinite(clipDuration) ? clipDuration : 0.0;
  const double lower = m / a > 0 ? std::min(1.0, m / a) : 0.0;
  const double upper = std::min(1.0, std::max(lower, (m + c) / a));
  const auto N = static_cast<double>(samples.size());
  // Rounds outwards so partly covered samples count: 3 seconds from second 2 of an 8-second file
  // with 100 samples span 0.25 to 0.625, giving samples 25 up to but excluding 63.
  const auto first = static_cast<std::size_t>(std::min(N, std::floor(lower * N)));
  const auto last = static_cast<std::size_t>(std::min(N, std::max(static_cast<double>(first), std::ceil(upper * N))));
  if (last <= first) return {};
  return samples.subspan(first, last - first);
}

std::vector<float> waveformBarSamples(std::span<const float> visible, int count) {
  const std::size_t M = visible.size();
  if (M == 0 || count <= 0) return {};
  const auto n = static_cast<std::size_t>(count);
  if (M == n) return {visible.begin(), visible.end()};
  std::vector<float> values(n);
  if (M < n) {
    const double span = static_cast<double>(std::max<std::size_t>(1, n - 1));
    for (std::size_t k = 0; k < n; ++k) {
      // Stretching 3 samples to 5 bars reads indices 0, 0, 1, 1, 2.
      const auto j = static_cast<std::size_t>(static_cast<double>(k) / span * static_cast<double>(M - 1));
      values[k] = visible[std::min(j, M - 1)];
    }
    return values;
  }
  for (std::size_t k = 0; k < n; ++k) {
    // Integer arithmetic: k * M / n is exact where the floating-point quotient may round
    // down one sample short.
    const std::size_t lo = k * M / n;
    // Each bucket ends where the next begins, so no peak is lost: 10 samples in 4 bars split at 2,
    // 5 and 7.
    const std::size_t hi = (k + 1) * M / n;
    const std::size_t first = std::min(lo, M - 1);
    const std::size_t end = std::min(std::max(hi, first + 1), M);
    values[k] = *std::max_element(visible.begin() + static_cast<std::ptrdiff_t>(first),
                                  visible.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return values;
}

}  // namespace vorna
