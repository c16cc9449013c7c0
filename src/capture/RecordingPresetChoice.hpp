#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/VideoEncoderSettings.hpp"

namespace vorna {

// How a take's picture is coded at one speed: an x264 preset, and over it the constant quality
// and the coding tools that give the most quality per byte at that speed. Each is set to keep
// about the quality of x264 veryfast at CRF 23 with its B-frames and lookahead on screen
// content (text and mixed windows; a take codes no B-frames and looks no frames ahead, so its
// quantiser is a little lower), at the fewest bytes its tools allow; `bench/compare-with-ffmpeg`
// measures them (its `codings` scenario codes the same lossless frames with each).
struct RecordingCoding {
  std::string name;    // what a measurement, a take's statistics and the bench call it
  std::string preset;  // x264's
  double crf = 23;
  double qcompress = 0.6;
  std::string x264Options;  // over the preset's
};

// The codings a take's picture may be coded with, fewest bytes (slowest) first.
std::span<const RecordingCoding> recordingCodings();

// The coding of that name, or none.
const RecordingCoding* recordingCoding(std::string_view name);

// Sets the preset, constant quality and tools of the coding `name` (of `recordingCodings`);
// false, leaving `settings` as they were, for a name that is none of them.
bool useRecordingCoding(VideoEncoderSettings& settings, std::string_view name);

// What one coding measured on this machine: the wall time it took to code one picture of the
// source's size (on the threads a take's encoder uses, beside whatever else was running), and
// the bytes it wrote per picture.
struct PresetSpeed {
  std::string preset;  // the coding's name
  double secondsPerFrame = 0;
  double bytesPerFrame = 0;

  friend bool operator==(const PresetSpeed&, const PresetSpeed&) = default;
};

// The names of `recordingCodings`, in their order.
std::span<const std::string> recordingPresetCandidates();

// The share of a frame interval a take's screen encoder may take: the rest is left for what
// a measurement does not run (the grab, the conversion to YUV, the camera's encoder and the
// microphone), which at 4K on four cores took about a third of the machine.
inline constexpr double kRecordingEncodeShare = 0.6;

// The wall time a take's encoder may spend on one picture at `framesPerSecond`.
double recordingEncodeBudgetSeconds(double framesPerSecond, double share = kRecordingEncodeShare);

// How many more bytes a slower coding may save before it is worth its time: a slower coding
// that saves less leaves the faster one chosen (the cores it leaves free keep the take's
// pictures coming when the machine gets busy).
inline constexpr double kRecordingBytesWorthTime = 0.04;

// How much slower than the fastest measured a coding may be, when none holds the budget, and
// still be taken for the bytes it saves: on text and windows CABAC and adaptive quantisation
// cost ultrafast a few per cent of its time for a fifth of its bytes, on noise half its time.
inline constexpr double kRecordingTimeWorthBytes = 0.15;

// The coding a take's picture is coded with, from what was measured (in any order; a
// measurement may stop early). Of the candidates (`recordingPresetCandidates`) whose time per
// picture is within `budgetSeconds`, the one that wrote the fewest bytes a picture, where it
// saves more than `kRecordingBytesWorthTime` of the faster one's bytes (a figure of no bytes
// counts as the candidates' order: fewer bytes first). When none is within the budget, the
// fastest measured, or one at most `kRecordingTimeWorthBytes` slower than it that saves more
// than `kRecordingBytesWorthTime` of its bytes (the take falls behind by about as much either
// way). A time that is no time (not finite, not above 0), or a figure of no candidate, counts as
// not measured. None when nothing was measured.
std::optional<std::string> chooseRecordingPreset(std::span<const PresetSpeed> measured, double budgetSeconds);

}  // namespace vorna
