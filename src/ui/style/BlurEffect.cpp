/*
 * Blurs a picture on a reduced, padded copy and returns it with the rectangle it covers, so that
 * enlarging it on drawing restores the size. With clamped edges the rectangle stays the target
 * itself, without padding.
 */
#include "ui/style/BlurEffect.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "export/ExportBlur.hpp"

namespace vorna {

namespace {

constexpr double kLargestDirectSigma = 2.5;  // pixels of the reduced copy

}  // namespace

BlurredImage blurredImage(const QRectF& target, const QImage& source, double radius, BlurEdges edges) {
  if (source.isNull() || target.isEmpty()) return {};
  // Written as a negation so that a NaN radius also returns the source unblurred.
  if (!(radius > 0)) return {source, target};
  // Work in pixels of the source.
  const double pixelsPerUnit = source.width() / target.width();
  const double sigma = radius * pixelsPerUnit;
  if (edges == BlurEdges::clamped) {
    return {blurredForOutput(source, source.size(), sigma), target};
  }
  // A source 200 pixels wide in a target 100 units wide with radius 5 gives sigma 10 and scale 4:
  // a copy 50 pixels wide, blurred with 2.5 and padded by 8 on each side.
  const double scale = std::max(1.0, sigma / kLargestDirectSigma);
  const QSize reduced(std::max(1, static_cast<int>(std::ceil(source.width() / scale))),
                      std::max(1, static_cast<int>(std::ceil(source.height() / scale))));
  const double reducedSigma = sigma / scale;
  const int pad = static_cast<int>(std::ceil(3 * reducedSigma));
  QImage padded(reduced + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
  if (padded.isNull()) return {};
  padded.fill(Qt::transparent);
  {
    QPainter p(&padded);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(pad, pad, reduced.width(), reduced.height()), source);
  }
  gaussianBlurInPlace(padded, reducedSigma);
  // Taken from the rounded size, not from scale, so that the unpadded part lands exactly on the
  // target.
  const double unitsPerReducedX = target.width() / reduced.width();
  const double unitsPerReducedY = target.height() / reduced.height();
  return {padded, target.adjusted(-pad * unitsPerReducedX, -pad * unitsPerReducedY, pad * unitsPerReducedX,
                                  pad * unitsPerReducedY)};
}

void drawBlurredImage(QPainter& painter, const QRectF& target, const QImage& source, double radius, BlurEdges edges) {
  const BlurredImage blurred = blurredImage(target, source, radius, edges);
  if (blurred.image.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(blurred.rect, blurred.image);
  painter.restore();
}

}  // namespace vorna
