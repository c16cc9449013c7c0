/*
 * Turns FFmpeg's status codes into exceptions and its raw handles into owned ones. Negative
 * results go through `check`, which builds the message with `errorText` and attaches what
 * `systemErrorOf` finds, while null allocations go through `checkAlloc`. The resampler and decoder
 * factories rest on both, and return a context only once it is initialised or opened.
 */
#include "media/ffmpeg/FFmpeg.hpp"

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace vorna::ff {

std::string errorText(int code) {
  // The result of av_strerror can be ignored: for a code it does not know it still writes a
  // generic text.
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return buffer;
}

int check(int code, const std::string& what) {
  if (code < 0) {
    std::string cause = errorText(code);
    // The message is made before `cause` is moved into the error: the order in which a
    // call's arguments are evaluated is the compiler's choice.
    std::string message = what + ": " + cause;
    throw MediaError(message, std::move(cause), systemErrorOf(code));
  }
  // Zero and positive results pass through, so calls that return a count can be wrapped too.
  return code;
}

std::error_code systemErrorOf(int code) {
  // FFmpeg passes the system's failures on as AVERROR(errno), but it also reports findings of
  // its own with errno codes (AVERROR(EINVAL) for data it refuses, -1, EPERM, for a seek it
  // cannot make): only the codes that it takes from the system alone count.
  switch (-code) {
    case EACCES:
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EROFS:
    case EIO:
    case ENOMEM:
    case ENXIO:
    case ENODEV:
    case ESTALE:
    case ETIMEDOUT:
    case EMFILE:
    case ENFILE:
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      // The sign is turned back to the plain errno: on Linux AVERROR(ENOSPC) is -28 and gives 28,
      // which compares equal to std::errc::no_space_on_device.
      return {-code, std::generic_category()};
    default:
      return {};
  }
}

void limitLogging() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

Frame allocFrame() { return Frame(checkAlloc(av_frame_alloc(), "frame")); }
Packet allocPacket() { return Packet(checkAlloc(av_packet_alloc(), "packet")); }

AVPixelFormat toAV(PixelFormat format) {
  switch (format) {
    case PixelFormat::bgra:
      return AV_PIX_FMT_BGRA;
    case PixelFormat::rgba:
      return AV_PIX_FMT_RGBA;
    case PixelFormat::rgb24:
      return AV_PIX_FMT_RGB24;
    case PixelFormat::gray8:
      return AV_PIX_FMT_GRAY8;
    case PixelFormat::yuv420p:
      return AV_PIX_FMT_YUV420P;
    case PixelFormat::yuv422p:
      return AV_PIX_FMT_YUV422P;
    case PixelFormat::nv12:
      return AV_PIX_FMT_NV12;
    case PixelFormat::yuyv422:
      return AV_PIX_FMT_YUYV422;
  }
  // Reached only by a value outside the enumerators above.
  return AV_PIX_FMT_NONE;
}

AVSampleFormat toAV(SampleFormat format) {
  switch (format) {
    case SampleFormat::s16:
      return AV_SAMPLE_FMT_S16;
    case SampleFormat::f32:
      return AV_SAMPLE_FMT_FLT;
    case SampleFormat::f32Planar:
      return AV_SAMPLE_FMT_FLTP;
  }
  return AV_SAMPLE_FMT_NONE;
}

Swr makeResampler(const AudioFormat& in, const AudioFormat& out) {
  AVChannelLayout inLayout;
  AVChannelLayout outLayout;
  // Only the channel count is known here, so FFmpeg's usual layout for it is taken: 2 gives
  // stereo.
  av_channel_layout_default(&inLayout, in.channels);
  av_channel_layout_default(&outLayout, out.channels);
  SwrContext* raw = nullptr;
  // The output's settings come before the input's; swapped, they would still compile but convert
  // the wrong way.
  check(swr_alloc_set_opts2(&raw, &outLayout, toAV(out.sampleFormat), out.sampleRate, &inLayout, toAV(in.sampleFormat),
                            in.sampleRate, 0, nullptr),
        "resampler settings");
  // Owned before swr_init, so that a failure there frees the context.
  Swr swr(raw);
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  check(swr_init(swr.get()), "resampler start");
  return swr;
}

CodecContext openDecoder(const AVStream* stream, bool frameThreads, const std::string& what, int threadCount) {
  const AVMediaType type = stream->codecpar->codec_type;
  const std::string kind = type == AVMEDIA_TYPE_VIDEO ? "video" : type == AVMEDIA_TYPE_AUDIO ? "audio" : "media";
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) throw MediaError("decode " + what + ": no decoder for the " + kind + " codec");
  CodecContext codec(checkAlloc(avcodec_alloc_context3(decoder), kind + " decoder"));
  check(avcodec_parameters_to_context(codec.get(), stream->codecpar), kind + " decoder");
  codec->pkt_timebase = stream->time_base;
  if (frameThreads) {
    // A negative count becomes 0. Both thread fields must be set before avcodec_open2, which
    // starts the threads. Frame threads hold frames back, so the last ones come out only when the
    // decoder is drained.
    codec->thread_count = std::max(0, threadCount);  // 0: one per core
    codec->thread_type = FF_THREAD_FRAME;
  }
  check(avcodec_open2(codec.get(), decoder, nullptr), "open " + kind + " decoder for " + what);
  return codec;
}

}  // namespace vorna::ff
