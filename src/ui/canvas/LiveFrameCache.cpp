#include "ui/canvas/LiveFrameCache.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "capture/LivePictureMaker.hpp"
#include "document/SourceFramingGeometry.hpp"
#include "export/ExportFrameDrawer.hpp"

namespace vorna {

const QImage& LiveFrameCache::scaledFrame(const QImage& frame, QSize pixels) {
  // Never enlarge: a frame smaller than its drawn size is scaled by the drawing itself.
  if (pixels.width() >= frame.width() || pixels.height() >= frame.height()) {
    scaledKey_ = 0;
    scaled_ = frame;
    return scaled_;
  }
  if (frame.cacheKey() != scaledKey_ || pixels != scaledSize_) {
    scaled_ = frame.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled_.format() != QImage::Format_ARGB32_Premultiplied && scaled_.format() != QImage::Format_RGB32)
      scaled_ = scaled_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    scaledKey_ = frame.cacheKey();
    scaledSize_ = pixels;
  }
  return scaled_;
}

const QImage& LiveFrameCache::slotContent(const QImage& frame, Size slotSize, const SourceFraming& framing,
                                          double zoomScale, double devicePixelRatio,
                                          std::optional<double> aspectRatio) {
  // Keyed by the proportions the picture is placed by, given or not: the take's last live
  // picture, held by a player until its media's first picture, is the content drawn already.
  // The stored capture size is text to parse: read only when no proportions are given.
  const double aspect = aspectRatio ? *aspectRatio : [&frame] {
    const QSize captured = frame.isNull() ? QSize() : livePictureSourceSize(frame);
    return static_cast<double>(captured.width()) / std::max(captured.height(), 1);
  }();
  const ContentKey key{frame.cacheKey(), slotSize, framing, zoomScale, devicePixelRatio, aspect};
  if (key == contentKey_ && !content_.isNull()) return content_;
  contentKey_ = {};
  if (frame.isNull() || !(slotSize.width > 0) || !(slotSize.height > 0)) {
    content_ = QImage();
    return content_;
  }

  const QSize pixels(std::max(1, static_cast<int>(std::ceil(slotSize.width * devicePixelRatio))),
                     std::max(1, static_cast<int>(std::ceil(slotSize.height * devicePixelRatio))));
  // The last content's memory is reused when it has the size (a new frame in the same slot).
  if (content_.size() != pixels || !content_.isDetached()) {
    content_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    if (content_.isNull()) return content_;
  }
  content_.setDevicePixelRatio(1.0);
  content_.fill(Qt::transparent);

  const Rect slot({0, 0}, slotSize);
  const SourceFramingGeometry geometry = SourceFramingGeometry::compute(slot, aspect, framing, zoomScale);
  const QSize contentPixels(std::max(1, static_cast<int>(std::ceil(geometry.contentSize.width * devicePixelRatio))),
                            std::max(1, static_cast<int>(std::ceil(geometry.contentSize.height * devicePixelRatio))));
  contentPixels_ = contentPixels;
  const QImage& picture = scaledFrame(frame, contentPixels);
  {
    QPainter painter(&content_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(devicePixelRatio, devicePixelRatio);
    drawExportSlotContent(painter, slot, geometry, framing, picture);
  }
  content_.setDevicePixelRatio(devicePixelRatio);
  contentKey_ = key;
  ++drawCount_;
  return content_;
}

}  // namespace vorna
