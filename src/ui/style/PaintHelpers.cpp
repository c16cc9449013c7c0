/*
 * Converts between points and device pixels for offscreen painting. A layer is made or reset for a
 * rectangle, painted into through beginLayerPainter, then used as a texture by fillThroughOutline.
 * The image's offset carries its whole-pixel origin between these steps, so the last two do not
 * read the rectangle they are given. The dashed pen and the blurred, tinted veil stand apart from
 * that path.
 */
#include "ui/style/PaintHelpers.hpp"

#include <QPainter>
#include <QTransform>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "ui/style/BlurEffect.hpp"

namespace vorna {

namespace {

constexpr double kMaterialBlurRadius = 20;
constexpr double kMaterialTintOpacity = 0.38;

}  // namespace

QPen dashedPen(const QColor& color, double width, std::initializer_list<double> dashesInPoints, double phase,
               Qt::PenCapStyle cap) {
  QPen pen(color, width, Qt::CustomDashLine, cap);
  // A 6-point dash at width 2 is stored as 3; a width of 0 or less divides by 1 instead.
  const double unit = width > 0 ? width : 1.0;
  QVector<qreal> pattern;
  for (double d : dashesInPoints) pattern << d / unit;
  pen.setDashPattern(pattern);
  pen.setDashOffset(phase / unit);
  return pen;
}

namespace {

// Rounds outward to whole pixels: x 0.5 and width 10 at ratio 1.5 span 0.75 to 15.75, which gives
// x 0 and width 16.
QRect layerPixels(const QRectF& rect, double devicePixelRatio) {
  return QRectF(rect.x() * devicePixelRatio, rect.y() * devicePixelRatio, rect.width() * devicePixelRatio,
                rect.height() * devicePixelRatio)
      .toAlignedRect();
}

}  // namespace

void resetLayer(QImage& layer, const QRectF& rect, double devicePixelRatio) {
  const QRect pixels = layerPixels(rect, devicePixelRatio);
  // A shared image would be copied by the fill below, so it is replaced instead. The size test
  // keeps makeLayer's 1 by 1 minimum, or an empty rectangle would allocate at every call.
  if (layer.isNull() || !layer.isDetached() || layer.size() != pixels.size().expandedTo(QSize(1, 1)) ||
      layer.format() != QImage::Format_ARGB32_Premultiplied) {
    layer = makeLayer(rect, devicePixelRatio);
    return;
  }
  layer.fill(Qt::transparent);
  layer.setDevicePixelRatio(devicePixelRatio);
  layer.setOffset(pixels.topLeft());
}

QImage makeLayer(const QRectF& rect, double devicePixelRatio) {
  const QRect pixels = layerPixels(rect, devicePixelRatio);
  QImage layer(pixels.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) return layer;
  layer.fill(Qt::transparent);
  layer.setDevicePixelRatio(devicePixelRatio);
  // Keeps the whole-pixel origin for beginLayerPainter and fillThroughOutline.
  layer.setOffset(pixels.topLeft());
  return layer;
}

void beginLayerPainter(QPainter& painter, QImage& layer, const QRectF&) {
  painter.begin(&layer);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double ratio = layer.devicePixelRatio();
  // The offset is in device pixels, the painter in points: 15 at ratio 1.5 shifts by 10.
  painter.translate(-layer.offset().x() / ratio, -layer.offset().y() / ratio);
}

void fillThroughOutline(QPainter& painter, const QPainterPath& outline, const QImage& layer, const QRectF&) {
  if (layer.isNull() || outline.isEmpty()) return;
  const double ratio = layer.devicePixelRatio();
  QImage unscaled = layer;
  // With a ratio of 1 the brush counts raw pixels, leaving all the scaling to the transform below.
  unscaled.setDevicePixelRatio(1.0);
  QBrush texture(unscaled);
  QTransform placement;
  placement.translate(layer.offset().x() / ratio, layer.offset().y() / ratio);
  placement.scale(1 / ratio, 1 / ratio);
  texture.setTransform(placement);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(texture);
  painter.drawPath(outline);
  painter.restore();
}

void drawMaterialVeil(QPainter& painter, const QRectF& rect, const QImage& backdrop, const QRectF& backdropRect,
                      double opacity) {
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  // Multiplied into the opacity the caller has set, so that nested fades combine.
  painter.setOpacity(painter.opacity() * std::clamp(opacity, 0.0, 1.0));
  if (!backdrop.isNull()) drawBlurredImage(painter, backdropRect, backdrop, kMaterialBlurRadius, BlurEdges::clamped);
  painter.fillRect(rect, QColor::fromRgbF(0.06f, 0.065f, 0.075f, static_cast<float>(kMaterialTintOpacity)));
  painter.restore();
}

}  // namespace vorna
