#pragma once

// The bars of an audio clip's waveform: the slice of the file's peak samples that the clip
// shows, reduced (or stretched) to one value per bar. A long clip keeps every peak: each bar
// shows the largest sample of its bucket; a short clip stretched over a wide bar count
// repeats samples instead of interpolating. Pure.

#include <optional>
#include <span>
#include <vector>

namespace vorna {

// Bars are 2 points wide on a 3-point pitch: the integer part of width / 3, at least 1.
inline constexpr double kWaveformBarPitch = 3;
inline constexpr double kWaveformBarWidth = 2;
int waveformBarCount(double width);

// The samples that belong to a clip starting `mediaStartTime` into a file of `assetDuration`
// seconds and lasting `clipDuration`: every sample when the file's length is unknown or not
// above 0, or the clip's length is not above 0; else a contiguous slice, possibly empty.
std::span<const float> visibleWaveformSamples(std::span<const float> samples, double mediaStartTime,
                                              double clipDuration, std::optional<double> assetDuration);

// `visible` resampled to exactly `count` values: unchanged when the counts match, the peak of
// each bucket when shrinking, repeated samples when stretching; none when either is empty.
std::vector<float> waveformBarSamples(std::span<const float> visible, int count);

}  // namespace vorna
