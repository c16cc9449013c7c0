#include "media/DecodedVideoFrame.hpp"

#include <cmath>

#include "media/Yuv420ToBgraScaler.hpp"
#include "media/ffmpeg/Native.hpp"

namespace vorna {

DecodedVideoFrame::DecodedVideoFrame(std::shared_ptr<const Native> native, double presentationSecond)
    : native_(std::move(native)), presentationSecond_(presentationSecond) {}

int DecodedVideoFrame::width() const { return native_->frame->width; }
int DecodedVideoFrame::height() const { return native_->frame->height; }

struct DecodedFrameScaler::State {
  SwsContext* sws = nullptr;  // owned; sws_getCachedContext replaces it in place
  Yuv420ToBgraScaler yuv420;  // 8-bit 4:2:0 to BGRA, the recordings' case
  ~State() { sws_freeContext(sws); }
};

namespace {

bool isRgb(PixelFormat f) { return f == PixelFormat::bgra || f == PixelFormat::rgba || f == PixelFormat::rgb24; }

const int* coefficientsFor(AVColorSpace space) {
  switch (space) {
    case AVCOL_SPC_BT709:
      return sws_getCoefficients(SWS_CS_ITU709);
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return sws_getCoefficients(SWS_CS_BT2020);
    default:
      return sws_getCoefficients(SWS_CS_DEFAULT);
  }
}

bool isFullRange(const AVFrame* frame) {
  if (frame->color_range == AVCOL_RANGE_JPEG) return true;
  const auto format = static_cast<AVPixelFormat>(frame->format);
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
}

// The matrix's red and blue weights, as `coefficientsFor` picks the matrix.
Yuv420ToBgraScaler::Colours coloursOf(const AVFrame* frame) {
  Yuv420ToBgraScaler::Colours colours;
  switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
      colours.kr = 0.2126;
      colours.kb = 0.0722;
      break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      colours.kr = 0.2627;
      colours.kb = 0.0593;
      break;
    default:
      colours.kr = 0.299;
      colours.kb = 0.114;
      break;
  }
  colours.fullRange = isFullRange(frame);
  return colours;
}

bool isYuv420(const AVFrame* frame) {
  const auto format = static_cast<AVPixelFormat>(frame->format);
  return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

}  // namespace

DecodedFrameScaler::DecodedFrameScaler() : state_(std::make_unique<State>()) {}
DecodedFrameScaler::~DecodedFrameScaler() = default;
DecodedFrameScaler::DecodedFrameScaler(DecodedFrameScaler&&) noexcept = default;
DecodedFrameScaler& DecodedFrameScaler::operator=(DecodedFrameScaler&&) noexcept = default;

VideoFrame DecodedFrameScaler::scale(const DecodedVideoFrame& picture, PixelFormat format, int width, int height) {
  if (width <= 0 || height <= 0) throw MediaError("scale decoded picture: size must be positive");
  VideoFrame output(format, width, height);
  scale(picture, output);
  return output;
}

void DecodedFrameScaler::scale(const DecodedVideoFrame& picture, VideoFrame& output) {
  const PixelFormat format = output.format();
  const int width = output.width();
  const int height = output.height();
  if (width <= 0 || height <= 0) throw MediaError("scale decoded picture: size must be positive");
  const AVFrame* source = picture.native().frame.get();
  State& s = *state_;
  output.setTimestamp(std::llround(picture.presentationSecond() * 1e6));
  // The recordings' pictures take the faster path where it runs its vector kernels and takes the
  // sizes; libswscale does the rest.
  if (format == PixelFormat::bgra && isYuv420(source) && s.yuv420.vectorKernels()) {
    Yuv420ToBgraScaler::Planes planes;
    for (int i = 0; i < 3; ++i) {
      planes.data[i] = source->data[i];
      planes.stride[i] = source->linesize[i];
    }
    planes.width = source->width;
    planes.height = source->height;
    const auto siting = source->chroma_location == AVCHROMA_LOC_CENTER ? Yuv420ToBgraScaler::ChromaSiting::centre
                                                                       : Yuv420ToBgraScaler::ChromaSiting::left;
    if (s.yuv420.scale(planes, coloursOf(source), siting, output.plane(0), output.stride(0), width, height)) return;
  }
  s.sws = sws_getCachedContext(s.sws, source->width, source->height, static_cast<AVPixelFormat>(source->format), width,
                               height, ff::toAV(format), SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (s.sws == nullptr) throw MediaError("scale decoded picture: conversion cannot be set up");
  const bool sourceRgb =
      (av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format))->flags & AV_PIX_FMT_FLAG_RGB) != 0;
  // Every call: libswscale sets its context up anew whenever the sizes change, and on every
  // call when a packed RGB output is odd in width (it adds a flag of its own, so the cached
  // context never matches), and the new context may well sit at the old address. A new
  // context starts with the BT.601 defaults.
  const int* in = coefficientsFor(source->colorspace);
  const int* out = isRgb(format) ? in : sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(s.sws, in, sourceRgb || isFullRange(source) ? 1 : 0, out, isRgb(format) ? 1 : 0, 0, 1 << 16,
                           1 << 16);
  std::uint8_t* dst[4] = {};
  int dstStride[4] = {};
  for (int i = 0; i < output.planeCount(); ++i) {
    dst[i] = output.plane(i);
    dstStride[i] = output.stride(i);
  }
  sws_scale(s.sws, source->data, source->linesize, 0, source->height, dst, dstStride);
}

}  // namespace vorna
