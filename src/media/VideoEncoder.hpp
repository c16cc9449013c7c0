#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/EncodedPacket.hpp"
#include "media/StreamParameters.hpp"
#include "media/VideoEncoderSettings.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// A video encoder (libavcodec) opened with fixed settings. Not thread-safe: one thread feeds it.
//
// Frames go in in presentation order with strictly increasing presentation times; packets come
// out in decoding order, possibly some frames later (the encoder looks ahead), each with a
// duration. `flush` ends the stream and returns what is left; nothing may be encoded after it.
class VideoEncoder {
 public:
  // Throws MediaError when the codec is missing or refuses the settings.
  explicit VideoEncoder(const VideoEncoderSettings& settings);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  const VideoEncoderSettings& settings() const { return settings_; }
  StreamParameters streamParameters() const;

  // `frame` must have the settings' pixel format and size; `pts` is in the settings' time base.
  // Throws MediaError on a refused frame or an encoder failure.
  std::vector<EncodedPacket> encode(const VideoFrame& frame, std::int64_t pts);
  std::vector<EncodedPacket> flush();

 private:
  struct State;
  std::vector<EncodedPacket> drain();

  VideoEncoderSettings settings_;
  std::unique_ptr<State> state_;
};

}  // namespace vorna
