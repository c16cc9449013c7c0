#include "media/VideoFrame.hpp"

#include <cstddef>

#include "media/ffmpeg/FFmpeg.hpp"

namespace vorna {

namespace {
constexpr int kRowAlignment = 64;
}

VideoFrame::VideoFrame(PixelFormat format, int width, int height, std::int64_t timestamp)
    : format_(format), width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), timestamp_(timestamp) {
  const AVPixelFormat av = ff::toAV(format);
  planeCount_ = av_pix_fmt_count_planes(av);
  if (empty()) return;
  int linesizes[4] = {};
  ff::check(av_image_fill_linesizes(linesizes, av, width_), "frame layout");
  ptrdiff_t aligned[4] = {};
  for (int i = 0; i < 4; ++i) {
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

void VideoFrame::fillBlack() {
  if (empty()) return;
  std::uint8_t* data[4] = {};
  ptrdiff_t linesizes[4] = {};
  for (int i = 0; i < planeCount_; ++i) {
    data[i] = plane(i);
    linesizes[i] = strides_[i];
  }
  ff::check(av_image_fill_black(data, linesizes, ff::toAV(format_), AVCOL_RANGE_MPEG, width_, height_), "fill black");
}

}  // namespace vorna
