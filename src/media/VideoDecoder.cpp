/*
 * Decodes the first video stream of a file into frames with times in seconds, and can carry its
 * open codec over to another file. `next` runs the decode loop with a callback that sends the
 * demuxer's next packet of the stream to the codec. `canContinueWith` tells whether another file
 * suits the codec and `continueWith` switches to it; `closeFile` lets go of the file in between.
 * Wherever the input jumps, the codec is flushed and the loop restarted together, so that no frame
 * from before the jump comes out after it.
 */
#include "media/VideoDecoder.hpp"

#include <cstring>
#include <optional>

#include "media/MediaDemuxer.hpp"
#include "media/ffmpeg/DecodeLoop.hpp"
#include "media/ffmpeg/Native.hpp"

namespace vorna {

namespace {

// The values `avcodec_parameters_to_context` hands a video decoder, and the packets' time base.
bool decodesAlike(const AVCodecParameters& a, AVRational aTimeBase, const AVCodecParameters& b, AVRational bTimeBase) {
  // Ratios are compared by value, so time bases 1/25 and 2/50 match. The extradata sizes are
  // compared first, so `memcmp` reads within both buffers, and it is skipped at size 0, where the
  // pointers may be null.
  return a.codec_type == b.codec_type && a.codec_id == b.codec_id && a.codec_tag == b.codec_tag &&
         a.format == b.format && a.width == b.width && a.height == b.height && a.profile == b.profile &&
         a.level == b.level && a.bits_per_coded_sample == b.bits_per_coded_sample &&
         a.bits_per_raw_sample == b.bits_per_raw_sample &&
         av_cmp_q(a.sample_aspect_ratio, b.sample_aspect_ratio) == 0 && a.field_order == b.field_order &&
         a.color_range == b.color_range && a.color_primaries == b.color_primaries && a.color_trc == b.color_trc &&
         a.color_space == b.color_space && a.chroma_location == b.chroma_location && a.video_delay == b.video_delay &&
         a.extradata_size == b.extradata_size &&
         (a.extradata_size == 0 ||
          std::memcmp(a.extradata, b.extradata, static_cast<std::size_t>(a.extradata_size)) == 0) &&
         av_cmp_q(aTimeBase, bTimeBase) == 0;
}

}  // namespace

struct VideoDecoder::State {
  std::unique_ptr<MediaDemuxer> demuxer;
  int stream = 0;
  AVRational timeBase{1, 1};
  std::optional<StreamParameters> parameters;  // the stream's, as the codec was opened with them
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
  s.parameters = s.demuxer->streamParameters(s.stream);
  s.codec = ff::openDecoder(avStream, true, path.string(), threadCount);
}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::canContinueWith(const MediaDemuxer& demuxer) const {
  const auto stream = demuxer.firstStream(MediaStreamKind::video);
  if (!stream) return false;
  // Uses the parameters kept from opening the codec and not the demuxer, so the question can still
  // be asked after `closeFile`.
  const StreamParameters::Native& own = state_->parameters->native();
  const StreamParameters other = demuxer.streamParameters(*stream);
  return decodesAlike(*own.parameters, own.timeBase, *other.native().parameters, other.native().timeBase);
}

bool VideoDecoder::decodesLike(const VideoDecoder& other) const {
  const StreamParameters::Native& own = state_->parameters->native();
  const StreamParameters::Native& theirs = other.state_->parameters->native();
  return decodesAlike(*own.parameters, own.timeBase, *theirs.parameters, theirs.timeBase);
}

// Needs a demuxer that `canContinueWith` accepts: codec, `timeBase` and `parameters` all stay
// those of the first file, and `next` goes on computing seconds with that time base.
void VideoDecoder::continueWith(std::unique_ptr<MediaDemuxer> demuxer) {
  State& s = *state_;
  const auto stream = demuxer->firstStream(MediaStreamKind::video);
  // Thrown before anything has changed, so the decoder keeps its present file and position.
  if (!stream) throw MediaError("decode " + demuxer->path().string() + ": no video stream");
  // Besides dropping buffered frames, this takes the codec out of the drained state that the end
  // of a file leaves it in, so it accepts packets again.
  avcodec_flush_buffers(s.codec.get());
  s.loop.restart();
  s.stream = *stream;
  s.demuxer = std::move(demuxer);
}

// Leaves `demuxer` null while codec and parameters stay. `next`, `seek` and `keyFrameAtOrBefore`
// all use the demuxer, so `continueWith` must come before any of them.
void VideoDecoder::closeFile() {
  State& s = *state_;
  avcodec_flush_buffers(s.codec.get());
  s.loop.restart();
  s.demuxer.reset();
}

void VideoDecoder::seek(double seconds) {
  State& s = *state_;
  s.demuxer->seek(s.stream, seconds);
  // Frames still in the codec belong to the old position and would otherwise be returned ahead of
  // those from the new one.
  avcodec_flush_buffers(s.codec.get());
  s.loop.restart();
}

std::optional<double> VideoDecoder::keyFrameAtOrBefore(double seconds) const {
  return state_->demuxer->keyFrameAtOrBefore(state_->stream, seconds);
}

std::optional<DecodedVideoFrame> VideoDecoder::next() {
  State& s = *state_;
  // A fresh frame for each call, because the returned `DecodedVideoFrame` takes it over.
  ff::Frame frame = ff::allocFrame();
  const int got =
      s.loop.next(s.codec.get(), frame.get(), [&] { return s.demuxer->sendNextPacket(s.stream, s.codec.get()); });
  // The end of the stream is a normal result, so it is sorted out before `check` treats the code
  // as a failure.
  if (got == AVERROR_EOF) return std::nullopt;
  ff::check(got, "decode " + s.demuxer->path().string());
  // FFmpeg's estimate comes first, as it can fill in for a missing pts. With a time base of
  // 1/90000, 180000 becomes 2.0 seconds; a frame with neither value gets 0.0.
  std::int64_t pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = frame->pts;
  const double second = pts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(pts) * av_q2d(s.timeBase);
  auto native = std::make_shared<DecodedVideoFrame::Native>();
  native->frame = std::move(frame);
  return DecodedVideoFrame(std::move(native), second);
}

}  // namespace vorna
