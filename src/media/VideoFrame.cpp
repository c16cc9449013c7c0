/*
 * Lays out the planes of a picture in one shared block of memory, as an offset and a stride for
 * each plane. A frame either allocates that block or, through `within`, describes planes inside
 * another frame's block and shares its ownership.
 */
#include "media/VideoFrame.hpp"

#include <cstddef>

#include "media/MediaError.hpp"
#include "media/ffmpeg/FFmpeg.hpp"

namespace vorna {

namespace {
constexpr int kRowAlignment = 64;
}

VideoFrame::VideoFrame(PixelFormat format, int width, int height, std::int64_t timestamp)
    : format_(format), width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), timestamp_(timestamp) {
  const AVPixelFormat av = ff::toAV(format);
  planeCount_ = av_pix_fmt_count_planes(av);
  // Sizes below 1 were clamped to 0: such a frame knows its plane count but allocates nothing.
  if (empty()) return;
  int linesizes[4] = {};
  ff::check(av_image_fill_linesizes(linesizes, av, width_), "frame layout");
  ptrdiff_t aligned[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Rounds each row up to a multiple of 64 bytes. A 100x50 yuv420p frame has rows of 100, 50 and
    // 50 bytes, so strides 128, 64 and 64, and planes starting at 0, 6400 and 8000.
    strides_[i] = (linesizes[i] + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    aligned[i] = strides_[i];
  }
  std::size_t sizes[4] = {};
  ff::check(av_image_fill_plane_sizes(sizes, av, height_, aligned), "frame layout");
  std::size_t total = 0;
  for (int i = 0; i < 4; ++i) {
    offsets_[i] = total;
    total += sizes[i];
  }
  // Readers with vector instructions may read a little past the last row.
  auto* bytes = static_cast<std::uint8_t*>(ff::checkAlloc(av_malloc(total + kRowAlignment), "frame pixels"));
  pixels_ = std::shared_ptr<std::uint8_t>(bytes, [](std::uint8_t* p) { av_free(p); });
}

VideoFrame VideoFrame::within(const VideoFrame& packed, PixelFormat format, int width, int height,
                              const std::array<std::size_t, 4>& offsets, const std::array<int, 4>& strides) {
  if (packed.planeCount_ != 1 || packed.empty() || width <= 0 || height <= 0)
    throw MediaError("frame within a frame: the outer frame must have one plane, both a size");
  VideoFrame frame;
  frame.format_ = format;
  frame.width_ = width;
  frame.height_ = height;
  frame.timestamp_ = packed.timestamp_;
  frame.planeCount_ = av_pix_fmt_count_planes(ff::toAV(format));
  const auto end = packed.offsets_[0] + static_cast<std::size_t>(packed.strides_[0]) * packed.height_;
  int linesizes[4] = {};
  ff::check(av_image_fill_linesizes(linesizes, ff::toAV(format), width), "frame layout");
  const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(ff::toAV(format));
  for (int i = 0; i < frame.planeCount_; ++i) {
    // Planes 1 and 2 are subsampled, rounding up: 5 rows of 4:2:0 luma have 3 of chroma.
    const int rows = i == 0 || i == 3 ? height : AV_CEIL_RSHIFT(height, layout->log2_chroma_h);
    const auto start = packed.offsets_[0] + offsets[static_cast<std::size_t>(i)];
    const int stride = strides[static_cast<std::size_t>(i)];
    // The last row needs just its pixels, not a full stride, so a plane may end exactly at the
    // outer frame's end.
    if (stride < linesizes[i] || start + static_cast<std::size_t>(stride) * (rows - 1) + linesizes[i] > end)
      throw MediaError("frame within a frame: a plane reaches past the outer frame");
    frame.offsets_[static_cast<std::size_t>(i)] = start;
    frame.strides_[static_cast<std::size_t>(i)] = stride;
  }
  // Shared, not copied: writes through either frame show in both, and the block lives until the
  // last of them goes.
  frame.pixels_ = packed.pixels_;
  return frame;
}

void VideoFrame::fillBlack() {
  if (empty()) return;
  std::uint8_t* data[4] = {};
  ptrdiff_t linesizes[4] = {};
  for (int i = 0; i < planeCount_; ++i) {
    data[i] = plane(i);
    linesizes[i] = strides_[i];
  }
  // Limited range, so black in a YUV format is luma 16, not 0.
  ff::check(av_image_fill_black(data, linesizes, ff::toAV(format_), AVCOL_RANGE_MPEG, width_, height_), "fill black");
}

}  // namespace vorna
