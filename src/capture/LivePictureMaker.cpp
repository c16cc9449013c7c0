#include "capture/LivePictureMaker.hpp"

#include <algorithm>
#include <cstring>

#include "capture/FrameImage.hpp"
#include "media/VectorClones.hpp"

namespace vorna {

void halveYuyvFrame(const VideoFrame& frame, VideoFrame& half) {
  const int width = (frame.width() / 2) & ~1;
  const int height = frame.height() / 2;
  if (half.empty() || half.isShared() || half.format() != PixelFormat::yuyv422 || half.width() != width ||
      half.height() != height) {
    half = VideoFrame(PixelFormat::yuyv422, width, height);
  }
  half.setTimestamp(frame.timestamp());
  half.setColorMatrix(frame.colorMatrix());
  // Each output macropixel (Y0 U Y1 V) takes two input macropixels from two rows: its Y0 the
  // first's two lumas, its Y1 the second's, its U and V both chromas.
  const int macropixels = width / 2;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* r0 = frame.plane(0) + static_cast<std::ptrdiff_t>(2 * y) * frame.stride(0);
    const std::uint8_t* r1 = r0 + frame.stride(0);
    std::uint8_t* out = half.plane(0) + static_cast<std::ptrdiff_t>(y) * half.stride(0);
    for (int j = 0; j < macropixels; ++j) {
      const std::uint8_t* a = r0 + 8 * j;
      const std::uint8_t* b = r1 + 8 * j;
      std::uint8_t* o = out + 4 * j;
      o[0] = static_cast<std::uint8_t>((a[0] + a[2] + b[0] + b[2] + 2) >> 2);
      o[1] = static_cast<std::uint8_t>((a[1] + a[5] + b[1] + b[5] + 2) >> 2);
      o[2] = static_cast<std::uint8_t>((a[4] + a[6] + b[4] + b[6] + 2) >> 2);
      o[3] = static_cast<std::uint8_t>((a[3] + a[7] + b[3] + b[7] + 2) >> 2);
    }
  }
}

namespace {

// The hot loop of `reduceBgraFrame`.
VORNA_VECTOR_CLONES
void addRow(const std::uint8_t* __restrict row, std::uint16_t* __restrict sums, int count) {
  for (int i = 0; i < count; ++i) sums[i] = static_cast<std::uint16_t>(sums[i] + row[i]);
}

}  // namespace

void reduceBgraFrame(const VideoFrame& frame, const PixelRect& area, int factor, VideoFrame& reduced,
                     std::vector<std::uint16_t>& sums) {
  const int width = area.width / factor;
  const int height = area.height / factor;
  if (reduced.empty() || reduced.isShared() || reduced.format() != PixelFormat::bgra || reduced.width() != width ||
      reduced.height() != height) {
    reduced = VideoFrame(PixelFormat::bgra, width, height);
  }
  reduced.setTimestamp(frame.timestamp());
  // At most 16 x 16 values of 255 per sum: 65,280 fits in 16 bits.
  const int count = width * factor * 4;
  sums.resize(static_cast<std::size_t>(count));
  const int block = factor * factor;
  // Division by the block's size as a multiplication: exact for every sum (below 2^17), whose
  // quotient's fraction stays at least 1/256 from the next whole number.
  const std::uint64_t reciprocal = ((std::uint64_t{1} << 32) + block - 1) / block;
  for (int y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), std::uint16_t{0});
    for (int r = 0; r < factor; ++r) {
      const std::uint8_t* row = frame.plane(0) +
                                static_cast<std::ptrdiff_t>(area.y + y * factor + r) * frame.stride(0) +
                                static_cast<std::ptrdiff_t>(area.x) * 4;
      addRow(row, sums.data(), count);
    }
    std::uint8_t* out = reduced.plane(0) + static_cast<std::ptrdiff_t>(y) * reduced.stride(0);
    // A pixel's four channel sums side by side in 64 bits: a block's columns add up in one
    // go, no lane can carry into the next (each stays below 2^16).
    const std::uint16_t* columns = sums.data();
    for (int x = 0; x < width; ++x) {
      std::uint64_t total = 0;
      for (int j = 0; j < factor; ++j) {
        std::uint64_t column = 0;
        std::memcpy(&column, columns + static_cast<std::ptrdiff_t>(x * factor + j) * 4, sizeof column);
        total += column;
      }
      for (int c = 0; c < 4; ++c) {
        const std::uint64_t channel = ((total >> (16 * c)) & 0xffff) + static_cast<std::uint64_t>(block / 2);
        out[x * 4 + c] = static_cast<std::uint8_t>((channel * reciprocal) >> 32);
      }
    }
  }
}

QImage LivePictureMaker::picture(const VideoFrame& frame, const std::optional<PixelRect>& area,
                                 const std::optional<LivePictureSize>& limit) {
  const PixelRect shown = area.value_or(PixelRect{0, 0, frame.width(), frame.height()});
  if (frame.empty() || shown.width <= 0 || shown.height <= 0) return {};
  const LivePictureSize size = fittedLivePictureSize(shown.width, shown.height, limit);
  const bool scaled = size.width != shown.width || size.height != shown.height;
  if (frame.format() == PixelFormat::bgra && !scaled) return frameImage(frame, area);

  // Qt's smooth scaling averages every source pixel into the smaller picture (libswscale
  // would go through YUV and back, at ten times the cost); a camera's YUV is converted to
  // BGRA at full size first, into the converter's own frame, which is used again next time.
  if (frame.format() == PixelFormat::bgra) {
    const int factor = std::min({shown.width / size.width, shown.height / size.height, 16});
    QImage source;
    if (factor >= 2) {
      reduceBgraFrame(frame, shown, factor, reduced_, sums_);
      source = frameImage(reduced_);
    } else {
      source = frameImage(frame, area);
    }
    QImage image = source.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A picture that needed no more scaling must not keep the reduced frame from the next one.
    if (image.constBits() == source.constBits()) image = image.copy();
    image.setText(kSourceSizeKey, QStringLiteral("%1x%2").arg(shown.width).arg(shown.height));
    return image;
  }
  const VideoFrame* source = &frame;
  if (scaled && frame.format() == PixelFormat::yuyv422) {
    // Count first: the frames must not move while one is made from the other.
    std::size_t halvings = 0;
    for (int w = frame.width(), h = frame.height(); w >= 4 && size.width * 2 <= w && size.height * 2 <= h;
         w = (w / 2) & ~1, h /= 2) {
      ++halvings;
    }
    if (halves_.size() < halvings) halves_.resize(halvings);
    for (std::size_t i = 0; i < halvings; ++i) {
      halveYuyvFrame(*source, halves_[i]);
      source = &halves_[i];
    }
  }
  if (!scaler_ || scaler_->settings().width != source->width() || scaler_->settings().height != source->height()) {
    scaler_ = std::make_unique<Scaler>(ScalerSettings{.format = PixelFormat::bgra,
                                                      .width = source->width(),
                                                      .height = source->height(),
                                                      .contentArea = std::nullopt,
                                                      .fit = ScaleFit::stretch,
                                                      .matrix = ColorMatrix::bt709});
  }
  if (!scaled) return frameImage(scaler_->convert(frame));
  QImage image = frameImage(scaler_->convert(*source))
                     .scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image.setText(kSourceSizeKey, QStringLiteral("%1x%2").arg(shown.width).arg(shown.height));
  return image;
}

QSize livePictureSourceSize(const QImage& picture) {
  const QString text = picture.text(LivePictureMaker::kSourceSizeKey);
  if (!text.isEmpty()) {
    const auto parts = text.split(QLatin1Char('x'));
    bool widthRead = false;
    bool heightRead = false;
    if (parts.size() == 2) {
      const int width = parts[0].toInt(&widthRead);
      const int height = parts[1].toInt(&heightRead);
      if (widthRead && heightRead && width > 0 && height > 0) return {width, height};
    }
  }
  return picture.size();
}

}  // namespace vorna
