/*
 * Scales and converts video frames with libswscale and places them in an output of fixed size. The
 * one-argument `convert` picks a frame and hands it to the two-argument one, which finds the
 * target rectangle and renews the conversion context if the source or target changed. A picture
 * that covers the whole output is scaled straight into it; a smaller one goes to a staging frame
 * first and is copied to its place. Context and both frames live in `State` from call to call, so
 * a run of like frames needs no new setup.
 */
#include "media/Scaler.hpp"

#include "media/ffmpeg/FFmpeg.hpp"

namespace vorna {

struct Scaler::State {
  ff::Sws sws;
  // The geometry `sws` was made for.
  PixelFormat sourceFormat = PixelFormat::bgra;
  int sourceWidth = 0;
  int sourceHeight = 0;
  ColorMatrix sourceMatrix = ColorMatrix::bt709;
  PixelRect target;
  VideoFrame output;
  // The picture at its target size, when it fills only part of the output (libswscale may
  // write past the end of a row, over what should stay black).
  VideoFrame staging;
};

namespace {

bool isRgb(PixelFormat f) { return f == PixelFormat::bgra || f == PixelFormat::rgba || f == PixelFormat::rgb24; }

// Chroma subsampling step of a format (2 when chroma is halved horizontally or vertically).
int alignmentOf(PixelFormat f) {
  switch (f) {
    case PixelFormat::yuv420p:
    case PixelFormat::yuv422p:
    case PixelFormat::nv12:
    case PixelFormat::yuyv422:
      return 2;
    default:
      return 1;
  }
}

// Byte offset of pixel (x, y) within plane `plane`, in that plane's own subsampled units.
std::ptrdiff_t planeOffset(PixelFormat format, int plane, int x, int y, int stride) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(ff::toAV(format));
  for (int c = 0; c < desc->nb_components; ++c) {
    const AVComponentDescriptor& comp = desc->comp[c];
    // The first component found in the plane decides: nv12's plane 1 is met at U with a step of 2
    // bytes, so pixel (10, 6) lies in row 3, 5 * 2 = 10 bytes in.
    if (comp.plane != plane) continue;
    // Components 1 and 2 are U and V, except in RGB formats, where they are G and B at full
    // resolution.
    const bool chroma = (c == 1 || c == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    const int px = chroma ? x >> desc->log2_chroma_w : x;
    const int py = chroma ? y >> desc->log2_chroma_h : y;
    // The component's own offset within the pixel is left out, because the copy must start at the
    // first byte of the pixel, not at one colour in it.
    return static_cast<std::ptrdiff_t>(py) * stride + static_cast<std::ptrdiff_t>(px) * comp.step;
  }
  return 0;
}

}  // namespace

Scaler::Scaler(const ScalerSettings& settings) : settings_(settings), state_(std::make_unique<State>()) {
  if (settings_.width <= 0 || settings_.height <= 0) throw MediaError("scaler: output size must be positive");
  content_ = settings_.contentArea.value_or(PixelRect{0, 0, settings_.width, settings_.height});
}

Scaler::~Scaler() = default;

VideoFrame Scaler::convert(const VideoFrame& source) {
  State& s = *state_;
  // A frame someone else still holds must not be drawn over, so a new one takes its place;
  // otherwise its memory is used again.
  if (s.output.empty() || s.output.isShared()) {
    s.output = VideoFrame(settings_.format, settings_.width, settings_.height);
  }
  convert(source, s.output);
  return s.output;
}

void Scaler::convert(const VideoFrame& source, VideoFrame& out) {
  if (out.format() != settings_.format || out.width() != settings_.width || out.height() != settings_.height ||
      out.empty())
    throw MediaError("scaler: the destination frame does not have the output's layout and size");
  State& s = *state_;
  // Time and matrix tag are set ahead of the early return below, so the black frame for a source
  // with no area has them as well.
  out.setTimestamp(source.timestamp());
  if (isRgb(settings_.format)) {
    out.setColorMatrix(std::nullopt);
  } else {
    out.setColorMatrix(isRgb(source.format()) ? settings_.matrix : source.colorMatrix().value_or(settings_.matrix));
  }

  // The alignment follows the output format: with halved chroma, an odd origin would be rounded
  // down for U and V but not for Y, shifting colour against brightness.
  const PixelRect target = settings_.fit == ScaleFit::stretch ? content_
                                                              : aspectFitRect(source.width(), source.height(), content_,
                                                                              alignmentOf(settings_.format));
  const bool coversWholeFrame = target == PixelRect{0, 0, settings_.width, settings_.height};
  // A picture over the whole frame replaces every pixel, so clearing is skipped; otherwise the
  // bars would show what a reused frame held before.
  if (!coversWholeFrame || source.empty()) out.fillBlack();
  if (source.empty() || target.empty()) return;

  const ColorMatrix sourceMatrix = source.colorMatrix().value_or(settings_.matrix);
  // The context fits one source layout, size and matrix and one target. The output format and
  // `settings_.matrix` need no check, since nothing changes `settings_` after construction.
  if (!s.sws || s.sourceFormat != source.format() || s.sourceWidth != source.width() ||
      s.sourceHeight != source.height() || s.sourceMatrix != sourceMatrix || !(s.target == target)) {
    s.sws.reset(sws_getContext(source.width(), source.height(), ff::toAV(source.format()), target.width, target.height,
                               ff::toAV(settings_.format), SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    // The geometry is recorded further down, after this check; a failed setup leaves `sws` null,
    // so the next call tries again.
    if (!s.sws) throw MediaError("scaler: conversion cannot be set up");
    const auto coefficientsOf = [](ColorMatrix m) {
      return sws_getCoefficients(m == ColorMatrix::bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    };
    // RGB is full range, YUV video range.
    sws_setColorspaceDetails(s.sws.get(), coefficientsOf(sourceMatrix), isRgb(source.format()) ? 1 : 0,
                             coefficientsOf(settings_.matrix), isRgb(settings_.format) ? 1 : 0, 0, 1 << 16, 1 << 16);
    s.sourceMatrix = sourceMatrix;
    s.sourceFormat = source.format();
    s.sourceWidth = source.width();
    s.sourceHeight = source.height();
    s.target = target;
  }

  const std::uint8_t* src[4] = {};
  int srcStride[4] = {};
  for (int i = 0; i < source.planeCount(); ++i) {
    src[i] = source.plane(i);
    srcStride[i] = source.stride(i);
  }
  if (coversWholeFrame) {
    std::uint8_t* dst[4] = {};
    int dstStride[4] = {};
    for (int i = 0; i < out.planeCount(); ++i) {
      dst[i] = out.plane(i);
      dstStride[i] = out.stride(i);
    }
    sws_scale(s.sws.get(), src, srcStride, 0, source.height(), dst, dstStride);
    return;
  }

  // Only the size can differ, because staging frames are made in the output format.
  if (s.staging.width() != target.width || s.staging.height() != target.height)
    s.staging = VideoFrame(settings_.format, target.width, target.height);
  std::uint8_t* staged[4] = {};
  int stagedStride[4] = {};
  for (int i = 0; i < s.staging.planeCount(); ++i) {
    staged[i] = s.staging.plane(i);
    stagedStride[i] = s.staging.stride(i);
  }
  sws_scale(s.sws.get(), src, srcStride, 0, source.height(), staged, stagedStride);
  std::uint8_t* dst[4] = {};
  int dstStride[4] = {};
  for (int i = 0; i < out.planeCount(); ++i) {
    // Each plane starts at its own scale: for a target at (0, 60) in yuv420p, Y begins at row 60
    // and U and V at row 30.
    dst[i] = out.plane(i) + planeOffset(settings_.format, i, target.x, target.y, out.stride(i));
    dstStride[i] = out.stride(i);
  }
  // Copies just the picture's own bytes of each row, so whatever the scaler wrote past a row's end
  // stays behind in the staging frame.
  av_image_copy(dst, dstStride, const_cast<const std::uint8_t**>(staged), stagedStride, ff::toAV(settings_.format),
                target.width, target.height);
}

}  // namespace vorna
