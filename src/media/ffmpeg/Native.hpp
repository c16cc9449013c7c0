#pragma once

// The FFmpeg objects inside the media library's own packet and stream types.

#include "media/EncodedPacket.hpp"
#include "media/StreamParameters.hpp"
#include "media/ffmpeg/FFmpeg.hpp"

namespace vorna {

struct EncodedPacket::Native {
  ff::Packet packet;
  AVRational timeBase{0, 1};
};

struct StreamParameters::Native {
  ff::CodecParameters parameters;
  AVRational timeBase{0, 1};
};

}  // namespace vorna
