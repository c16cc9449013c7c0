#pragma once

// The FFmpeg objects inside the media library's own packet, stream, frame and input types.

#include "media/DecodedVideoFrame.hpp"
#include "media/EncodedPacket.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/StreamParameters.hpp"
#include "media/ffmpeg/FFmpeg.hpp"

namespace vorna {

struct EncodedPacket::Native {
  ff::Packet packet;
  AVRational timeBase{0, 1};
};

struct DecodedVideoFrame::Native {
  ff::Frame frame;
};

struct MediaDemuxer::Native {
  ff::InputContext input;
};

struct StreamParameters::Native {
  ff::CodecParameters parameters;
  AVRational timeBase{0, 1};
};

}  // namespace vorna
