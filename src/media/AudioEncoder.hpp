#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/AudioEncoderSettings.hpp"
#include "media/AudioSamples.hpp"
#include "media/EncodedPacket.hpp"
#include "media/StreamParameters.hpp"

namespace vorna {

// An audio encoder (libavcodec) opened with fixed settings. Not thread-safe: one thread feeds it.
//
// Takes runs of samples of any rate, channel count and sample format: they are resampled
// (libswresample) to the encoder's own format when they differ, and re-blocked into the fixed
// frame size the codec needs. The stream is continuous: presentation times count samples from
// the first one (time base 1/sample rate), whatever the runs' timestamps say. `flush` encodes
// the last partial block and whatever the encoder holds back; nothing may be encoded after it.
class AudioEncoder {
 public:
  // Throws MediaError when the codec is missing or refuses the settings.
  explicit AudioEncoder(const AudioEncoderSettings& settings);
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  const AudioEncoderSettings& settings() const { return settings_; }
  StreamParameters streamParameters() const;
  // Samples per channel in each block the codec takes.
  int frameSize() const;

  // Invalid runs are ignored. Throws MediaError on an encoder or conversion failure.
  std::vector<EncodedPacket> encode(const AudioSamples& samples);
  std::vector<EncodedPacket> flush();

 private:
  struct State;
  void convertIntoQueue(const AudioSamples& samples);
  std::vector<EncodedPacket> encodeQueued(bool includePartial);
  void send(bool endOfStream, std::vector<EncodedPacket>& packets);

  AudioEncoderSettings settings_;
  std::unique_ptr<State> state_;
};

}  // namespace vorna
