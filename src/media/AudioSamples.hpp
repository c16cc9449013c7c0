#pragma once

#include <cstdint>
#include <vector>

namespace vorna {

// How each sample is stored.
enum class SampleFormat {
  s16,        // signed 16-bit, channels interleaved
  f32,        // 32-bit float in [-1, 1], channels interleaved
  f32Planar,  // 32-bit float, one plane per channel (what the AAC encoder takes)
};

// The layout of a run of audio samples. Channels use the default layout for their count
// (1 mono, 2 stereo, ...).
struct AudioFormat {
  int sampleRate = 44100;
  int channels = 2;
  SampleFormat sampleFormat = SampleFormat::f32;

  friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// Bytes of one sample of one channel.
int bytesPerSample(SampleFormat format);

// A run of audio samples with the timestamp of its first sample. Owns its bytes; copies are
// deep. A run with no frames (or a format with no channels or rate) is not valid and is
// ignored by consumers.
class AudioSamples {
 public:
  AudioSamples() = default;
  // `frameCount` frames (one sample per channel each) of silence.
  AudioSamples(AudioFormat format, int frameCount, std::int64_t timestamp = 0);

  const AudioFormat& format() const { return format_; }
  int frameCount() const { return frameCount_; }
  bool isValid() const { return frameCount_ > 0 && format_.channels > 0 && format_.sampleRate > 0; }

  // Microseconds on the media clock (`MediaClock`) of the first frame.
  std::int64_t timestamp() const { return timestamp_; }
  void setTimestamp(std::int64_t timestamp) { timestamp_ = timestamp; }

  // Interleaved formats have one plane; planar formats one per channel.
  int planeCount() const;
  std::uint8_t* plane(int index);
  const std::uint8_t* plane(int index) const;

  // Interleaved float samples (f32 only): sample `frame` of channel `channel`.
  float* floats() { return reinterpret_cast<float*>(bytes_.data()); }
  const float* floats() const { return reinterpret_cast<const float*>(bytes_.data()); }
  std::int16_t* shorts() { return reinterpret_cast<std::int16_t*>(bytes_.data()); }

 private:
  std::size_t planeBytes() const;

  AudioFormat format_;
  int frameCount_ = 0;
  std::int64_t timestamp_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vorna
