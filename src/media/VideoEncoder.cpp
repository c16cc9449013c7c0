/*
 * Turns raw pictures into compressed packets through one libavcodec context. The constructor
 * translates the settings into context fields and codec options and opens the codec; after that
 * `encode` and `flush` each send input and let `drain` collect the packets that are ready,
 * possibly none. `drain` also tells the key-frame policy which key frames came out, and `encode`
 * asks that same policy whether to force the next one.
 */
#include "media/VideoEncoder.hpp"

#include <cmath>

#include "media/KeyFramePolicy.hpp"
#include "media/ffmpeg/Native.hpp"

namespace vorna {

struct VideoEncoder::State {
  ff::CodecContext codec;
  KeyFramePolicy keyFrames{0};
  std::int64_t defaultDuration = 0;
};

namespace {

// An FFmpeg frame that points at the pixels of `frame` and keeps them alive for as long as the
// encoder holds a reference, without copying them.
ff::Frame wrap(const VideoFrame& frame) {
  ff::Frame av = ff::allocFrame();
  av->format = ff::toAV(frame.format());
  av->width = frame.width();
  av->height = frame.height();
  // This heap copy shares the pixels of `frame`. FFmpeg runs the deleter when the last reference
  // to the buffer goes, which may be well after `encode` has returned.
  auto* keeper = new VideoFrame(frame);
  AVBufferRef* buffer = av_buffer_create(
      const_cast<std::uint8_t*>(frame.plane(0)), static_cast<std::size_t>(frame.stride(0)) * frame.height(),
      [](void* opaque, std::uint8_t*) { delete static_cast<VideoFrame*>(opaque); }, keeper, AV_BUFFER_FLAG_READONLY);
  // Without a buffer the deleter is never run, so the copy is freed by hand.
  if (buffer == nullptr) {
    delete keeper;
    throw MediaError("encode frame: out of memory");
  }
  av->buf[0] = buffer;
  for (int i = 0; i < frame.planeCount(); ++i) {
    av->data[i] = const_cast<std::uint8_t*>(frame.plane(i));
    av->linesize[i] = frame.stride(i);
  }
  return av;
}

}  // namespace

VideoEncoder::VideoEncoder(const VideoEncoderSettings& settings)
    : settings_(settings), state_(std::make_unique<State>()) {
  ff::limitLogging();
  const AVCodec* encoder = avcodec_find_encoder_by_name(settings_.codec.c_str());
  if (encoder == nullptr) throw MediaError("video encoder " + settings_.codec + " is not available");
  if (settings_.width <= 0 || settings_.height <= 0) throw MediaError("video encoder: picture size must be positive");
  if (settings_.timeBase.num <= 0 || settings_.timeBase.den <= 0) throw MediaError("video encoder: invalid time base");

  ff::CodecContext& c = state_->codec;
  c.reset(ff::checkAlloc(avcodec_alloc_context3(encoder), "video encoder"));
  c->width = settings_.width;
  c->height = settings_.height;
  c->pix_fmt = ff::toAV(settings_.pixelFormat);
  c->time_base = ff::toAV(settings_.timeBase);
  c->sample_aspect_ratio = AVRational{1, 1};
  if (settings_.nominalFrameRate > 0) {
    c->framerate = av_d2q(settings_.nominalFrameRate, 100000);
    // One frame's length in time-base units: 30 frames per second in microseconds gives 33333. At
    // least 1, since a coarse time base could round it to 0. With no nominal rate it stays 0.
    state_->defaultDuration = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(c->framerate), c->time_base));
  }
  if (settings_.maxKeyFrameSpacing > 0) {
    // The limit is applied twice: here as a frame count for the encoder, rounded down (2 s at
    // 29.97 gives 59), and below as time-base units for the policy (2 s in microseconds gives
    // 2000000), which needs no frame rate.
    if (settings_.nominalFrameRate > 0)
      c->gop_size =
          std::max(1, static_cast<int>(std::floor(settings_.maxKeyFrameSpacing * settings_.nominalFrameRate)));
    const auto spacing =
        static_cast<std::int64_t>(std::llround(settings_.maxKeyFrameSpacing / settings_.timeBase.toDouble()));
    state_->keyFrames = KeyFramePolicy(spacing);
  }
  // Has to follow the block above, because it overwrites the GOP length derived there; the policy
  // keeps its time span.
  if (settings_.keyFrameInterval) {
    if (*settings_.keyFrameInterval < 1) throw MediaError("video encoder: key-frame interval must be positive");
    c->gop_size = *settings_.keyFrameInterval;
  }
  if (settings_.averageBitRate) c->bit_rate = *settings_.averageBitRate;
  if (settings_.colorTags) {
    const bool hd = *settings_.colorTags == ColorMatrix::bt709;
    c->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    c->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    c->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    c->color_range = AVCOL_RANGE_MPEG;
  }
  if (settings_.framesInOrder) c->max_b_frames = 0;
  if (settings_.globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  c->thread_count = settings_.threadCount;
  if (settings_.slicedThreads) c->thread_type = FF_THREAD_SLICE;

  // Fractions are set as numbers, not as text, which a process's locale may read with a
  // decimal comma.
  if (settings_.crf) ff::check(av_opt_set_double(c->priv_data, "crf", *settings_.crf, 0), "video encoder: crf");
  if (settings_.qcompress) c->qcompress = static_cast<float>(*settings_.qcompress);

  AVDictionary* options = nullptr;
  if (!settings_.preset.empty()) av_dict_set(&options, "preset", settings_.preset.c_str(), 0);
  if (!settings_.profile.empty()) av_dict_set(&options, "profile", settings_.profile.c_str(), 0);
  if (settings_.lookaheadFrames) av_dict_set_int(&options, "rc-lookahead", *settings_.lookaheadFrames, 0);
  if (!settings_.x264Options.empty()) av_dict_set(&options, "x264-params", settings_.x264Options.c_str(), 0);
  const int opened = avcodec_open2(c.get(), encoder, &options);
  // Options the encoder did not take are left in the dictionary: a misspelt setting is an error.
  const bool leftover = options != nullptr && av_dict_count(options) > 0;
  // The key is copied before the dictionary that owns it is freed, and the dictionary is freed
  // before the checks below, which may throw.
  std::string unknown;
  if (leftover) unknown = av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX)->key;
  av_dict_free(&options);
  ff::check(opened, "open video encoder " + settings_.codec);
  if (leftover) throw MediaError("video encoder " + settings_.codec + " does not take the option " + unknown);
}

VideoEncoder::~VideoEncoder() = default;

StreamParameters VideoEncoder::streamParameters() const {
  auto native = std::make_shared<StreamParameters::Native>();
  native->parameters.reset(ff::checkAlloc(avcodec_parameters_alloc(), "stream parameters"));
  // Copies the parameters out of the opened context, with the codec headers when `globalHeader` is
  // set, so the result does not depend on the encoder's lifetime.
  ff::check(avcodec_parameters_from_context(native->parameters.get(), state_->codec.get()), "stream parameters");
  native->timeBase = state_->codec->time_base;
  return StreamParameters(std::move(native));
}

std::vector<EncodedPacket> VideoEncoder::encode(const VideoFrame& frame, std::int64_t pts) {
  // The codec reads the planes by the size and layout it was opened with, so a smaller frame would
  // be read past its end.
  if (frame.format() != settings_.pixelFormat || frame.width() != settings_.width || frame.height() != settings_.height)
    throw MediaError("video encoder: frame does not match the encoder's format and size");
  ff::Frame av = wrap(frame);
  av->pts = pts;
  if (state_->keyFrames.shouldForceKeyFrame(pts)) av->pict_type = AV_PICTURE_TYPE_I;
  ff::check(avcodec_send_frame(state_->codec.get(), av.get()), "encode video frame");
  return drain();
}

std::vector<EncodedPacket> VideoEncoder::flush() {
  // A null frame tells the codec that no more input follows. Flushing again yields AVERROR_EOF,
  // which is let through, and `drain` then returns an empty list.
  const int sent = avcodec_send_frame(state_->codec.get(), nullptr);
  if (sent != AVERROR_EOF) ff::check(sent, "flush video encoder");
  return drain();
}

std::vector<EncodedPacket> VideoEncoder::drain() {
  std::vector<EncodedPacket> packets;
  while (true) {
    auto native = std::make_unique<EncodedPacket::Native>();
    native->packet = ff::allocPacket();
    const int r = avcodec_receive_packet(state_->codec.get(), native->packet.get());
    // EAGAIN means the codec wants more frames first, EOF that a flush has handed out everything.
    // Both are normal ends; other errors throw, and the packets collected in this call are lost
    // with them.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    ff::check(r, "encode video");
    AVPacket* p = native->packet.get();
    // MP4 and MOV take a sample's length from the next one's start; the last one has only its
    // own duration, and without it readers drop the last frame.
    if (p->duration <= 0) p->duration = state_->defaultDuration;
    // Key frames the encoder placed by itself are reported too, not just the forced ones.
    if (p->flags & AV_PKT_FLAG_KEY) state_->keyFrames.keyFrameWritten(p->pts);
    native->timeBase = state_->codec->time_base;
    packets.emplace_back(std::move(native));
  }
  return packets;
}

}  // namespace vorna
