/*
 * Keeps a run in one zero-filled block of bytes, with planar channels laid one after another, so
 * that a plane is found by its offset alone.
 */
#include "media/AudioSamples.hpp"

namespace vorna {

int bytesPerSample(SampleFormat format) { return format == SampleFormat::s16 ? 2 : 4; }

AudioSamples::AudioSamples(AudioFormat format, int frameCount, std::int64_t timestamp)
    : format_(format), frameCount_(frameCount > 0 ? frameCount : 0), timestamp_(timestamp) {
  // A negative count becomes 0 here; cast directly it would turn into a huge size.
  const auto channels = static_cast<std::size_t>(format_.channels > 0 ? format_.channels : 0);
  bytes_.assign(
      static_cast<std::size_t>(frameCount_) * channels * static_cast<std::size_t>(bytesPerSample(format_.sampleFormat)),
      0);
}

int AudioSamples::planeCount() const { return format_.sampleFormat == SampleFormat::f32Planar ? format_.channels : 1; }

// For 480 stereo frames of f32Planar this is 1920, where `plane(1)` starts.
std::size_t AudioSamples::planeBytes() const {
  return format_.sampleFormat == SampleFormat::f32Planar ? static_cast<std::size_t>(frameCount_) * 4 : bytes_.size();
}

std::uint8_t* AudioSamples::plane(int index) { return bytes_.data() + planeBytes() * static_cast<std::size_t>(index); }

const std::uint8_t* AudioSamples::plane(int index) const {
  return bytes_.data() + planeBytes() * static_cast<std::size_t>(index);
}

}  // namespace vorna
