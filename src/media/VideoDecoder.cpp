#include "media/VideoDecoder.hpp"

#include "media/MediaDemuxer.hpp"
#include "media/ffmpeg/Native.hpp"

namespace vorna {

struct VideoDecoder::State {
  std::unique_ptr<MediaDemuxer> demuxer;
  int stream = 0;
  AVRational timeBase{1, 1};
  ff::CodecContext codec;
  bool draining = false;  // the end of the file was sent to the decoder
  bool ended = false;     // the decoder gave its last picture
};

VideoDecoder::VideoDecoder(const std::filesystem::path& path, int threadCount) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.demuxer = std::make_unique<MediaDemuxer>(path);
  const auto stream = s.demuxer->firstStream(MediaStreamKind::video);
  if (!stream) throw MediaError("decode " + path.string() + ": no video stream");
  s.stream = *stream;
  const AVStream* avStream = s.demuxer->native().input->streams[s.stream];
  s.timeBase = avStream->time_base;
  s.codec = ff::openDecoder(avStream, true, path.string(), threadCount);
}

VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::seek(double seconds) {
  State& s = *state_;
  s.demuxer->seek(s.stream, seconds);
  avcodec_flush_buffers(s.codec.get());
  s.draining = false;
  s.ended = false;
}

std::optional<DecodedVideoFrame> VideoDecoder::next() {
  State& s = *state_;
  if (s.ended) return std::nullopt;
  ff::Frame frame = ff::allocFrame();
  while (true) {
    const int received = avcodec_receive_frame(s.codec.get(), frame.get());
    if (received == 0) {
      std::int64_t pts = frame->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = frame->pts;
      const double second = pts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(pts) * av_q2d(s.timeBase);
      auto native = std::make_shared<DecodedVideoFrame::Native>();
      native->frame = std::move(frame);
      return DecodedVideoFrame(std::move(native), second);
    }
    if (received == AVERROR_EOF) {
      s.ended = true;
      return std::nullopt;
    }
    if (received != AVERROR(EAGAIN)) ff::check(received, "decode " + s.demuxer->path().string());
    if (s.draining) {
      // EAGAIN after the end was sent: nothing more will come.
      s.ended = true;
      return std::nullopt;
    }
    std::optional<EncodedPacket> packet = s.demuxer->readPacket(s.stream);
    if (!packet) {
      s.draining = true;
      avcodec_send_packet(s.codec.get(), nullptr);
      continue;
    }
    // A damaged packet is dropped; the decoder recovers at the next key frame.
    const int sent = avcodec_send_packet(s.codec.get(), packet->native().packet.get());
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
      ff::check(sent, "decode " + s.demuxer->path().string());
  }
}

}  // namespace vorna
