/*
 * Reduces an audio file to a fixed number of peaks for drawing. The stream's facts come first,
 * because the bucket count and the decoder's format depend on them; then each decoded run goes
 * into `WaveformPeaks`, and `finish` scales the result once the reading has ended. Bucket
 * positions are shares of the file's stated length, so that length has to be above 0 before any
 * frame is added.
 */
#include "workspace/AudioWaveform.hpp"

#include <algorithm>
#include <cmath>

#include "media/AudioDecoder.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"

namespace vorna {

namespace {

constexpr double kBucketsPerSecond = 120;
constexpr int kFewestBuckets = 240;
constexpr int kMostBuckets = 60000;
constexpr double kLoudnessExponent = 0.72;

// What the decoder needs to know before it starts: the stream's own rate and channels, and
// the file's length. None when the file cannot give them.
struct AudioStreamFacts {
  AudioFormat format;
  double seconds = 0;
};

std::optional<AudioStreamFacts> readStreamFacts(const std::filesystem::path& file) {
  const MediaDemuxer demuxer(file);
  const std::optional<int> stream = demuxer.firstStream(MediaStreamKind::audio);
  if (!stream) return std::nullopt;
  const std::optional<double> seconds = demuxer.duration();
  // The length later divides every frame's position, so zero, negative and non-finite values are
  // refused here.
  if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
  const StreamParameters parameters = demuxer.streamParameters(*stream);
  if (parameters.sampleRate() <= 0 || parameters.channelCount() <= 0) return std::nullopt;
  return AudioStreamFacts{{parameters.sampleRate(), parameters.channelCount(), SampleFormat::f32}, *seconds};
}

}  // namespace

int waveformBucketCount(double seconds) {
  const double buckets =
      std::clamp(std::trunc(seconds * kBucketsPerSecond), double{kFewestBuckets}, double{kMostBuckets});
  return static_cast<int>(buckets);
}

WaveformPeaks::WaveformPeaks(double seconds)
    : seconds_(seconds), peaks_(static_cast<std::size_t>(waveformBucketCount(seconds)), 0.0f) {}

void WaveformPeaks::add(const float* interleaved, int frames, int channels, double startSecond, double frameSeconds) {
  const int buckets = static_cast<int>(peaks_.size());
  for (int f = 0; f < frames; ++f) {
    float peak = 0;
    const float* frame = interleaved + static_cast<std::ptrdiff_t>(f) * channels;
    for (int c = 0; c < channels; ++c) {
      const float magnitude = std::min(std::fabs(frame[c]), 1.0f);
      if (magnitude > peak) peak = magnitude;  // false for a NaN: it counts as 0
    }
    const double position = std::clamp((startSecond + frameSeconds * f) / seconds_, 0.0, 1.0);
    // In a 10 s file of 1200 buckets a frame at 2.5 s falls into bucket 300. A frame at or past
    // the stated end has position 1, which would give 1200, one past the last, so it counts in
    // bucket 1199.
    const int bucket = std::min(static_cast<int>(position * buckets), buckets - 1);
    float& stored = peaks_[static_cast<std::size_t>(bucket)];
    stored = std::max(stored, peak);
  }
}

std::vector<float> WaveformPeaks::finish() const {
  // There are at least 240 buckets, so the largest element exists and can be read without a check.
  const float loudest = *std::max_element(peaks_.begin(), peaks_.end());
  if (loudest <= 0) return peaks_;
  std::vector<float> values(peaks_.size());
  std::transform(peaks_.begin(), peaks_.end(), values.begin(), [&](float peak) {
    // The power lifts low values most: a peak of 0.05 beside a loudest of 0.5 is 0.1 of it and
    // becomes about 0.19, while the loudest stays at 1.
    return std::min(1.0f, static_cast<float>(std::pow(static_cast<double>(peak / loudest), kLoudnessExponent)));
  });
  return values;
}

std::optional<AudioWaveform> extractAudioWaveform(const std::filesystem::path& file, std::stop_token stop) {
  std::optional<AudioStreamFacts> facts;
  std::unique_ptr<AudioDecoder> decoder;
  try {
    facts = readStreamFacts(file);
    if (!facts) return std::nullopt;
    decoder = std::make_unique<AudioDecoder>(file, facts->format);
  } catch (const MediaError&) {
    return std::nullopt;
  }

  WaveformPeaks peaks(facts->seconds);
  const int rate = facts->format.sampleRate;
  const int channels = facts->format.channels;
  std::int64_t position = 0;  // frames since media time 0: the decoder's runs follow each other without a gap
  // The stop is looked at between runs only, so a request made during a read takes effect once
  // that read returns.
  while (!stop.stop_requested()) {
    AudioSamples run;
    try {
      run = decoder->read();
    } catch (const MediaError&) {
      break;  // a damaged stretch ends the reading; what came before stands
    }
    if (!run.isValid()) break;
    // The start is worked out from the whole count of frames each time, so rounding does not add
    // up from run to run.
    peaks.add(run.floats(), run.frameCount(), channels, static_cast<double>(position) / rate, 1.0 / rate);
    position += run.frameCount();
  }
  // Asked again after the loop, so that a reading cut short by a stop is not handed out as the
  // file's waveform; a failed read, by contrast, keeps its peaks.
  if (stop.stop_requested()) return std::nullopt;
  return AudioWaveform{peaks.finish(), facts->seconds};
}

}  // namespace vorna
