#pragma once

// The encoding of an exported video: H.264 High profile at an average bit rate chosen by
// preset and frame rate, a key frame at least every half second, BT.709 colour in limited
// range, presentation times counted in 1/600 s. Pure functions of the export settings.

#include <cstdint>

#include "document/ExportSettings.hpp"
#include "media/VideoEncoderSettings.hpp"

namespace vorna {

// Every export time is counted in 1/600 s.
inline constexpr int kExportTimescale = 600;

// The frame rate an export runs at: the setting, but at least 1.
int exportFramesPerSecond(const ExportSettings& settings);

// Bits per second: socialReady 8 M (12 M above 30 fps), proQuality 16 M (24 M), maxQuality
// 45 M (68 M).
std::int64_t exportAverageBitRate(ExportPreset preset, std::int64_t framesPerSecond);

// The most frames between two key frames: half the frame rate (integer division) from 4 fps
// on, 1 below.
int exportKeyFrameInterval(std::int64_t framesPerSecond);

// The presentation time of frame `index` at `fps`, in 1/600 s, rounded to the nearest tick.
std::int64_t exportPresentationTime(std::int64_t index, int fps);

// The encoder settings of an export of `settings` (libx264 "faster", High profile, YUV 4:2:0).
VideoEncoderSettings exportVideoEncoderSettings(const ExportSettings& settings);

}  // namespace vorna
