#pragma once

#include <filesystem>
#include <memory>

#include "media/AudioSamples.hpp"

namespace vorna {

// Decodes the first audio stream of an MP4, M4A or QuickTime file (see `MediaDemuxer`) into
// one fixed output format, as one continuous run of samples from a chosen media time on. Not
// thread-safe: one thread uses a decoder.
//
// Sample exactness: after `start(t)` the first sample `read` returns is the one at media time
// t (samples before t are dropped, and when the stream begins after t silence stands in for
// the missing start); every later sample follows the previous one without a gap, whatever the
// packets' timestamps say.
class AudioDecoder {
 public:
  // Throws MediaError when the file cannot be opened, has no audio stream or its codec cannot
  // be opened. Decoding starts at media time 0 until `start` says otherwise.
  AudioDecoder(const std::filesystem::path& path, const AudioFormat& output);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  const AudioFormat& outputFormat() const;

  // Restarts decoding at media time `seconds` (0 or later). Throws MediaError.
  void start(double seconds);
  // The next run of samples in the output format; an invalid (empty) run once the stream has
  // ended. Throws MediaError when the file cannot be read or the conversion cannot be set up.
  AudioSamples read();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorna
