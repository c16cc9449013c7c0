#pragma once

#include <memory>

#include "media/AudioSamples.hpp"

namespace vorna {

// Converts runs of samples of one format to another: rate, channel count and sample format
// (libswresample). The input format is taken from each run; when it changes, conversion starts
// afresh. Not thread-safe: one thread uses a resampler.
class Resampler {
 public:
  explicit Resampler(const AudioFormat& output);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  const AudioFormat& outputFormat() const { return output_; }

  // The converted run; it carries the input's timestamp. The converter may hold a few samples
  // back until the next run or `flush`. Throws MediaError when the conversion cannot be set up.
  AudioSamples convert(const AudioSamples& input);
  // The samples still held back.
  AudioSamples flush();

 private:
  struct State;
  AudioFormat output_;
  std::unique_ptr<State> state_;
};

}  // namespace vorna
