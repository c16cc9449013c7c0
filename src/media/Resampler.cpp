/*
 * Converts audio runs through a libswresample context that `convert` creates at the first valid
 * input and replaces when the input format changes. `convert` and `flush` both go through `run`,
 * which allocates for an upper bound, converts, then trims. The context keeps samples between
 * calls, so the runs of one sound must come in order, with `flush` last.
 */
#include "media/Resampler.hpp"

#include <algorithm>
#include <optional>

#include "media/ffmpeg/FFmpeg.hpp"

namespace vorna {

struct Resampler::State {
  ff::Swr swr;
  std::optional<AudioFormat> input;
};

namespace {

// Runs `swr` on `frames` input frames (none: drain) into a new run of `output`.
AudioSamples run(SwrContext* swr, const AudioFormat& output, const AudioSamples* input) {
  const int frames = input != nullptr ? input->frameCount() : 0;
  // An upper bound that includes samples still buffered in the context, so the output has room for
  // them too.
  const int capacity = swr_get_out_samples(swr, frames);
  if (capacity <= 0) return AudioSamples(output, 0);
  AudioSamples converted(output, capacity);
  std::uint8_t* out[AV_NUM_DATA_POINTERS] = {};
  for (int c = 0; c < converted.planeCount(); ++c) out[c] = converted.plane(c);
  const std::uint8_t* in[AV_NUM_DATA_POINTERS] = {};
  if (input != nullptr)
    for (int c = 0; c < input->planeCount(); ++c) in[c] = input->plane(c);
  // A null input array, unlike an array of no frames, tells swr_convert to drain what it holds.
  const int n = ff::check(swr_convert(swr, out, capacity, input != nullptr ? in : nullptr, frames), "resample audio");
  if (n == capacity) return converted;
  // Copy the part that was filled into a run of its own length.
  AudioSamples exact(output, n);
  const std::size_t sampleBytes = static_cast<std::size_t>(bytesPerSample(output.sampleFormat));
  // An interleaved plane holds all channels, so 100 stereo frames are 200 samples there but 100 in
  // each plane of planar float.
  const std::size_t planeFrames =
      output.sampleFormat == SampleFormat::f32Planar ? 1 : static_cast<std::size_t>(output.channels);
  for (int c = 0; c < exact.planeCount(); ++c)
    std::copy_n(converted.plane(c), static_cast<std::size_t>(n) * planeFrames * sampleBytes, exact.plane(c));
  return exact;
}

}  // namespace

Resampler::Resampler(const AudioFormat& output) : output_(output), state_(std::make_unique<State>()) {
  if (output_.sampleRate <= 0 || output_.channels <= 0) throw MediaError("resampler: invalid output format");
}

Resampler::~Resampler() = default;

AudioSamples Resampler::convert(const AudioSamples& input) {
  if (!input.isValid()) return AudioSamples(output_, 0, input.timestamp());
  // A new context starts empty: samples held by the old one are gone unless `flush` came before
  // the format changed.
  if (!state_->swr || state_->input != input.format()) {
    state_->swr = ff::makeResampler(input.format(), output_);
    state_->input = input.format();
  }
  AudioSamples converted = run(state_->swr.get(), output_, &input);
  converted.setTimestamp(input.timestamp());
  return converted;
}

AudioSamples Resampler::flush() {
  if (!state_->swr) return AudioSamples(output_, 0);
  return run(state_->swr.get(), output_, nullptr);
}

}  // namespace vorna
