/*
 * Makes blurred shadow images and keeps them in a cache, so that a repeated paint only looks up a
 * key and draws. Both draw functions build a key from shape or image, colour, radius and pixel
 * ratio, get the entry for it, and place it by the shape's top-left corner and the shadow's
 * offset. The offset is not part of the key, because it changes only the place and not the image.
 */
#include "ui/style/DropShadowCache.hpp"

#include <QCryptographicHash>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "export/ExportBlur.hpp"

namespace vorna {

namespace {

// The shadow's blur deviation for a shadow radius, as the export draws its shadows.
double deviation(double radius) { return radius / 2; }

// Hashes the exact bits of each element's coordinates and type. Coordinates that differ only by
// rounding give another key, which costs a new shadow but never draws a wrong one.
QString outlineKey(const QPainterPath& localOutline) {
  QCryptographicHash hash(QCryptographicHash::Md5);
  for (int i = 0; i < localOutline.elementCount(); ++i) {
    const QPainterPath::Element e = localOutline.elementAt(i);
    const double values[3] = {e.x, e.y, static_cast<double>(e.type)};
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(values), sizeof values));
  }
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

void DropShadowCache::drawEntry(QPainter& painter, const Entry& entry, QPointF topLeft) {
  painter.drawImage(topLeft + entry.origin, entry.image);
}

// Returns the cached shadow for the key or makes it, from the mask image if there is one and else
// from the filled outline. The cache owns the result and a later insertion may delete it, so use
// it at once and don't keep it. Null means that an image could not be allocated or the cache did
// not keep the entry.
const DropShadowCache::Entry* DropShadowCache::entry(const QString& key, const QPainterPath& localOutline,
                                                     const QImage* mask, const QSizeF& size, const DropShadow& shadow,
                                                     double devicePixelRatio) {
  if (Entry* found = images_.object(key)) return found;
  // The mask is blurred at a reduced resolution where the blur needs a deviation of at most
  // about 2.5 pixels, and drawn enlarged: a soft shadow loses nothing by it.
  const double sigma = deviation(shadow.radius) * devicePixelRatio;
  // For radius 20 at pixel ratio 2, sigma is 20, the reduction 8 and the scale 0.25 mask pixels
  // per point. The mask is blurred with 2.5 and padded by 9, so an outline 100 points wide takes
  // 25 + 18 = 43 pixels.
  const double reduction = std::max(1.0, sigma / 2.5);
  const double scale = devicePixelRatio / reduction;  // mask pixels per point
  const double reducedSigma = sigma / reduction;
  const int pad = static_cast<int>(std::ceil(3 * reducedSigma)) + 1;
  const QSize pixels(static_cast<int>(std::ceil(size.width() * scale)) + 2 * pad,
                     static_cast<int>(std::ceil(size.height() * scale)) + 2 * pad);
  auto made = std::make_unique<Entry>();
  made->image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  if (made->image.isNull()) return nullptr;
  made->image.fill(Qt::transparent);
  {
    QPainter p(&made->image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(pad, pad);
    p.scale(scale, scale);
    if (mask != nullptr) {
      p.drawImage(QRectF(QPointF(0, 0), size), *mask);
    } else {
      p.fillPath(localOutline, Qt::black);
    }
    // SourceIn keeps the mask's alpha and replaces its colour, so the shape's own colours don't
    // matter and the shadow colour's opacity is multiplied in. The transform is reset first
    // because the filled rectangle is in mask pixels.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.resetTransform();
    p.fillRect(made->image.rect(), shadow.color);
  }
  gaussianBlurInPlace(made->image, reducedSigma);
  // The padding in points: 9 mask pixels at scale 0.25 put the image 36 points left of and above
  // the outline.
  made->origin = QPointF(-pad / scale, -pad / scale);
  // Kept at device resolution, so that every later paint is a plain blit.
  const QSize full(static_cast<int>(std::ceil(pixels.width() * reduction)),
                   static_cast<int>(std::ceil(pixels.height() * reduction)));
  // Bilinear drawing: QImage::scaled's smooth path is many times slower for enlarging.
  QImage enlarged(full, QImage::Format_ARGB32_Premultiplied);
  if (enlarged.isNull()) return nullptr;
  enlarged.fill(Qt::transparent);
  {
    QPainter p(&enlarged);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(full)), made->image);
  }
  made->image = enlarged;
  // Makes the image draw in points: 43 mask pixels enlarged by 8 are 344 pixels, or 172 points at
  // ratio 2, which is the 100 of the outline and 36 on each side.
  made->image.setDevicePixelRatio(devicePixelRatio);
  Entry* raw = made.get();
  images_.insert(key, made.release());
  // QCache deletes an object at once if it costs more than the whole cache holds, as with a
  // maximum of 0 entries; the raw pointer would then dangle.
  return images_.object(key) != nullptr ? raw : nullptr;
}

void DropShadowCache::draw(QPainter& painter, const QPainterPath& outline, const DropShadow& shadow,
                           double devicePixelRatio) {
  if (!shadow.isVisible() || outline.isEmpty()) return;
  const QRectF bounds = outline.boundingRect();
  if (bounds.isEmpty()) return;
  // Moved to the origin so that the same shape shares one entry wherever it is drawn.
  const QPainterPath local = outline.translated(-bounds.topLeft());
  const QString key = QStringLiteral("path:%1:%2:%3:%4")
                          .arg(outlineKey(local))
                          .arg(shadow.color.rgba64().toArgb32())
                          .arg(shadow.radius)
                          .arg(devicePixelRatio);
  const Entry* e = entry(key, local, nullptr, bounds.size(), shadow, devicePixelRatio);
  if (e == nullptr) return;
  drawEntry(painter, *e, bounds.topLeft() + shadow.offset);
}

void DropShadowCache::drawForImage(QPainter& painter, const QImage& image, const QRectF& rect, const DropShadow& shadow,
                                   double devicePixelRatio) {
  if (!shadow.isVisible() || image.isNull() || rect.isEmpty()) return;
  // The cacheKey stands for the pixels without hashing them. An image built anew for each paint
  // has a new key each time and never finds its shadow again, so callers should keep theirs.
  const QString key = QStringLiteral("image:%1:%2x%3:%4:%5:%6")
                          .arg(image.cacheKey())
                          .arg(rect.width())
                          .arg(rect.height())
                          .arg(shadow.color.rgba64().toArgb32())
                          .arg(shadow.radius)
                          .arg(devicePixelRatio);
  const Entry* e = entry(key, {}, &image, rect.size(), shadow, devicePixelRatio);
  if (e == nullptr) return;
  drawEntry(painter, *e, rect.topLeft() + shadow.offset);
}

}  // namespace vorna
