#pragma once

// The waveform of a recorded microphone file, as the timeline's audio lane draws it: the
// file's length cut into buckets (120 per second, at least 240 and at most 60,000), each
// holding the loudest sample that falls into it, scaled so that the loudest bucket is 1 and
// lifted by a 0.72 power so that quiet speech stays visible. A silent file gives all zeros.
//
// Memory stays near the buckets, never the samples: the file is decoded once, in order, a
// run of samples at a time.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

namespace vorna {

struct AudioWaveform {
  std::vector<float> samples;  // the scaled bucket values, each in [0, 1]
  double seconds = 0;          // the file's length

  friend bool operator==(const AudioWaveform&, const AudioWaveform&) = default;
};

// The buckets of a file of `seconds`: Int(seconds × 120) held within [240, 60000]. Clamped
// before it becomes an integer, so that no length, however large, overflows; the caller
// has refused lengths that are not finite or not above 0.
int waveformBucketCount(double seconds);

// Collects the peaks of one file. Frames arrive in order with their position from the start
// of the media, in seconds.
class WaveformPeaks {
 public:
  // `seconds` finite and above 0.
  explicit WaveformPeaks(double seconds);

  // One run of interleaved float frames, the first at `startSecond`, `frameSeconds` apart.
  // A sample counts as its magnitude, capped at 1; samples that are not numbers count as 0.
  void add(const float* interleaved, int frames, int channels, double startSecond, double frameSeconds);

  // The scaled values: each peak divided by the largest and raised to the 0.72 power, or the
  // zeros unchanged when every peak is 0.
  std::vector<float> finish() const;

 private:
  double seconds_;
  std::vector<float> peaks_;
};

// Decodes the first audio stream of the MP4 or QuickTime file at `file` (the mov demuxer on a
// local file; no other reader or protocol is ever started) as 32-bit float at the file's own
// rate and channel count, and returns its waveform. None when the file cannot be opened, has
// no audio stream, or states no length that is finite and above 0. A read failure part way
// ends the reading: what was read so far makes the waveform. When `stop` is requested the
// reading ends at the next run of samples and the result is none.
//
// Blocking, any thread; reads only the file.
std::optional<AudioWaveform> extractAudioWaveform(const std::filesystem::path& file, std::stop_token stop = {});

}  // namespace vorna
