#include "capture/LivePictureMaker.hpp"

#include "capture/FrameImage.hpp"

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
    QImage image =
        frameImage(frame, area).scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
