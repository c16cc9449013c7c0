#include "media/LiveVideoInput.hpp"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "media/MediaClock.hpp"
#include "media/ffmpeg/DecodeLoop.hpp"
#include "media/ffmpeg/FFmpeg.hpp"

extern "C" {
#include <libavdevice/version.h>
#include <libavutil/macros.h>
}

namespace vorna {

namespace {

struct InputContextDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using InputContext = std::unique_ptr<AVFormatContext, InputContextDeleter>;

struct DictionaryDeleter {
  void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

// libavdevice brings some eighty libraries of its own (its filters, SDL, JACK, OpenAL, ...)
// that nothing needs until a live source opens; linked into the program, loading them would
// hold up every start. So it is loaded here, the first time, and stays loaded. Its one
// call makes its input formats known to libavformat. Throws MediaError when it cannot be
// loaded.
void registerDevices() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    // The name is a whole text of the program, where the package's check of its dependencies
    // finds it.
    constexpr const char* name = "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    auto* registerAll = library ? reinterpret_cast<void (*)()>(dlsym(library, "avdevice_register_all")) : nullptr;
    if (registerAll) {
      registerAll();
    } else {
      const char* error = dlerror();
      failure = std::string("load ") + name + ": " + (error ? error : "no avdevice_register_all");
    }
  });
  if (!failure.empty()) throw MediaError(failure);
}

// Our layout for a decoded layout that is kept as it is, or none.
std::optional<PixelFormat> keptLayout(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUYV422:
      return PixelFormat::yuyv422;
    case AV_PIX_FMT_YUV420P:
      return PixelFormat::yuv420p;
    case AV_PIX_FMT_YUV422P:
      return PixelFormat::yuv422p;
    case AV_PIX_FMT_NV12:
      return PixelFormat::nv12;
    case AV_PIX_FMT_BGRA:
      return PixelFormat::bgra;
    case AV_PIX_FMT_RGBA:
      return PixelFormat::rgba;
    case AV_PIX_FMT_RGB24:
      return PixelFormat::rgb24;
    case AV_PIX_FMT_GRAY8:
      return PixelFormat::gray8;
    default:
      return std::nullopt;
  }
}

// The layout a decoded layout is converted to when it is not kept.
PixelFormat convertedLayout(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      return PixelFormat::yuv420p;
    case AV_PIX_FMT_YUVJ422P:
      return PixelFormat::yuv422p;
    default:
      return PixelFormat::bgra;
  }
}

bool isYuv(PixelFormat f) {
  return f == PixelFormat::yuv420p || f == PixelFormat::yuv422p || f == PixelFormat::nv12 || f == PixelFormat::yuyv422;
}

bool isFullRange(const AVFrame& f) {
  return f.color_range == AVCOL_RANGE_JPEG || f.format == AV_PIX_FMT_YUVJ420P || f.format == AV_PIX_FMT_YUVJ422P ||
         f.format == AV_PIX_FMT_YUVJ444P;
}

// Frames kept for reuse once every consumer has let go of them: a camera's frames then cost
// no fresh memory (and no page faults) while its consumers keep up.
constexpr std::size_t kRecycledFrames = 4;

}  // namespace

struct LiveVideoInput::State {
  InputContext input;
  ff::CodecContext decoder;
  ff::Packet packet = ff::allocPacket();
  ff::Frame decoded = ff::allocFrame();
  ff::Sws sws;
  int stream = -1;
  std::int64_t lastTimestamp = 0;
  ff::DecodeLoop loop;
  std::vector<VideoFrame> recycled;  // at most kRecycledFrames

  int sendNextPacket();
  // A frame of this layout and size that nobody else holds: a recycled one, or a new one.
  VideoFrame frameFor(PixelFormat layout, int width, int height);
  VideoFrame toVideoFrame(const AVFrame& f);
};

LiveVideoInput::LiveVideoInput(const LiveVideoInputSettings& settings) : state_(std::make_unique<State>()) {
  registerDevices();
  ff::limitLogging();
  const AVInputFormat* format = av_find_input_format(settings.format.c_str());
  if (format == nullptr) throw MediaError("open " + settings.format + ": no such input format");

  AVDictionary* rawOptions = nullptr;
  for (const auto& [key, value] : settings.options) av_dict_set(&rawOptions, key.c_str(), value.c_str(), 0);
  std::unique_ptr<AVDictionary, DictionaryDeleter> options(rawOptions);

  AVFormatContext* raw = ff::checkAlloc(avformat_alloc_context(), "input");
  // A device without a picture ready answers EAGAIN instead of blocking the reader, so it can
  // always be stopped.
  raw->flags |= AVFMT_FLAG_NONBLOCK;
  rawOptions = options.release();
  const int opened = avformat_open_input(&raw, settings.url.c_str(), format, &rawOptions);
  options.reset(rawOptions);
  ff::check(opened, "open " + settings.url);  // avformat_open_input frees the context on failure
  state_->input.reset(raw);

  ff::check(avformat_find_stream_info(raw, nullptr), "read stream info");
  state_->stream = ff::check(av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0), "find video stream");
  // No frame threads: they would hold pictures back and add latency to a live source.
  state_->decoder = ff::openDecoder(raw->streams[state_->stream], false, settings.url);
}

LiveVideoInput::~LiveVideoInput() = default;

LiveVideoRead LiveVideoInput::read() {
  State& s = *state_;
  LiveVideoRead result;
  const int got = s.loop.next(s.decoder.get(), s.decoded.get(), [&] { return s.sendNextPacket(); });
  if (got == 0) {
    result.frame = s.toVideoFrame(*s.decoded);
    av_frame_unref(s.decoded.get());
    result.status = LiveVideoRead::Status::frame;
  } else if (got == AVERROR(EAGAIN)) {
    result.status = LiveVideoRead::Status::again;
  } else if (got == AVERROR_EOF) {
    result.status = LiveVideoRead::Status::ended;
  } else {
    result.status = LiveVideoRead::Status::failed;
    result.errorText = ff::errorText(got);
  }
  return result;
}

int LiveVideoInput::State::sendNextPacket() {
  // A device without a picture ready answers EAGAIN (the input does not block).
  const int status = av_read_frame(input.get(), packet.get());
  if (status < 0) return status;
  // A packet the decoder rejects (a corrupt camera JPEG) is skipped, as a dropped frame.
  if (packet->stream_index == stream) avcodec_send_packet(decoder.get(), packet.get());
  av_packet_unref(packet.get());
  return 0;
}

VideoFrame LiveVideoInput::State::toVideoFrame(const AVFrame& f) {
  const auto source = static_cast<AVPixelFormat>(f.format);
  const std::optional<PixelFormat> kept = isFullRange(f) ? std::nullopt : keptLayout(source);
  const PixelFormat layout = kept.value_or(convertedLayout(source));

  std::int64_t timestamp = MediaClock::nowMicroseconds();
  if (timestamp <= lastTimestamp) timestamp = lastTimestamp + 1;
  lastTimestamp = timestamp;

  VideoFrame frame = frameFor(layout, f.width, f.height);
  frame.setTimestamp(timestamp);
  frame.setColorMatrix(std::nullopt);
  const bool bt709 = f.colorspace == AVCOL_SPC_BT709;
  if (isYuv(layout)) frame.setColorMatrix(bt709 ? ColorMatrix::bt709 : ColorMatrix::bt601);
  if (frame.empty()) return frame;

  std::uint8_t* dst[4] = {};
  int dstStride[4] = {};
  for (int i = 0; i < frame.planeCount(); ++i) {
    dst[i] = frame.plane(i);
    dstStride[i] = frame.stride(i);
  }
  if (kept) {
    av_image_copy(dst, dstStride, const_cast<const std::uint8_t**>(f.data), f.linesize, source, f.width, f.height);
    return frame;
  }
  sws.reset(sws_getCachedContext(sws.release(), f.width, f.height, source, f.width, f.height, ff::toAV(layout),
                                 SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!sws) throw MediaError("convert camera frame: conversion cannot be set up");
  const int* coefficients = sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
  const bool toRgb = layout == PixelFormat::bgra;
  sws_setColorspaceDetails(sws.get(), coefficients, isFullRange(f) ? 1 : 0, coefficients, toRgb ? 1 : 0, 0, 1 << 16,
                           1 << 16);
  sws_scale(sws.get(), f.data, f.linesize, 0, f.height, dst, dstStride);
  return frame;
}

VideoFrame LiveVideoInput::State::frameFor(PixelFormat layout, int width, int height) {
  for (VideoFrame& frame : recycled) {
    if (frame.isShared() || frame.format() != layout || frame.width() != width || frame.height() != height) continue;
    // The last consumer released its copy with a release decrement; this fence orders our
    // writes into the frame after its last reads.
    std::atomic_thread_fence(std::memory_order_acquire);
    return frame;
  }
  VideoFrame fresh(layout, width, height);
  if (recycled.size() < kRecycledFrames) {
    recycled.push_back(fresh);
  } else {
    // Replace a frame of another layout or size, if there is one nobody holds.
    for (VideoFrame& frame : recycled) {
      if (!frame.isShared() && (frame.format() != layout || frame.width() != width || frame.height() != height)) {
        frame = fresh;
        break;
      }
    }
  }
  return fresh;
}

}  // namespace vorna
