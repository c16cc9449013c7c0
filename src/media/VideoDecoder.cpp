#include "media/VideoDecoder.hpp"

#include "media/MediaDemuxer.hpp"
#include "media/ffmpeg/DecodeLoop.hpp"
#include "media/ffmpeg/Native.hpp"

namespace vorna {

struct VideoDecoder::State {
  std::unique_ptr<MediaDemuxer> demuxer;
  int stream = 0;
  AVRational timeBase{1, 1};
  ff::CodecContext codec;
  ff::DecodeLoop loop;
};

VideoDecoder::VideoDecoder(const std::filesystem::path& path, int threadCount)
    : VideoDecoder(std::make_unique<MediaDemuxer>(path), threadCount) {}

VideoDecoder::VideoDecoder(std::unique_ptr<MediaDemuxer> demuxer, int threadCount) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.demuxer = std::move(demuxer);
  const std::filesystem::path& path = s.demuxer->path();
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
  s.loop.restart();
}

std::optional<double> VideoDecoder::keyFrameAtOrBefore(double seconds) const {
  return state_->demuxer->keyFrameAtOrBefore(state_->stream, seconds);
}

std::optional<DecodedVideoFrame> VideoDecoder::next() {
  State& s = *state_;
  ff::Frame frame = ff::allocFrame();
  const int got =
      s.loop.next(s.codec.get(), frame.get(), [&] { return s.demuxer->sendNextPacket(s.stream, s.codec.get()); });
  if (got == AVERROR_EOF) return std::nullopt;
  ff::check(got, "decode " + s.demuxer->path().string());
  std::int64_t pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = frame->pts;
  const double second = pts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(pts) * av_q2d(s.timeBase);
  auto native = std::make_shared<DecodedVideoFrame::Native>();
  native->frame = std::move(frame);
  return DecodedVideoFrame(std::move(native), second);
}

}  // namespace vorna
