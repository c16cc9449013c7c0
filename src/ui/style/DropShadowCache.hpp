#pragma once

// Drop shadows of outlines: the outline's alpha mask in the shadow colour, blurred, drawn
// offset beneath the shape. Blurring is the expensive part, so each cache keeps the shadows
// it made, keyed by the outline's shape and size (not its position), colour and radius.
// A widget owns one cache; main thread only.

#include <QCache>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QString>

class QPainter;

namespace vorna {

struct DropShadow {
  QColor color;       // including its opacity
  double radius = 0;  // the blur radius in points; the blur's deviation is half of it
  QPointF offset;     // points; positive y is downwards

  bool isVisible() const { return color.alpha() > 0; }
};

class DropShadowCache {
 public:
  explicit DropShadowCache(int maximumEntries = 32) : images_(maximumEntries) {}

  // Draws the shadow of `outline` (painter coordinates) at `devicePixelRatio`. A shadow
  // whose colour is fully transparent draws nothing.
  void draw(QPainter& painter, const QPainterPath& outline, const DropShadow& shadow, double devicePixelRatio = 1.0);

  // Draws the shadow cast by the opaque pixels of `image` drawn into `rect`, keyed by the
  // image's cacheKey.
  void drawForImage(QPainter& painter, const QImage& image, const QRectF& rect, const DropShadow& shadow,
                    double devicePixelRatio = 1.0);

  int size() const { return images_.size(); }

 private:
  struct Entry {
    QImage image;
    QPointF origin;  // where the image's top-left lies relative to the outline's top-left, in points
  };
  static void drawEntry(QPainter& painter, const Entry& entry, QPointF topLeft);
  const Entry* entry(const QString& key, const QPainterPath& localOutline, const QImage* mask, const QSizeF& size,
                     const DropShadow& shadow, double devicePixelRatio);

  QCache<QString, Entry> images_;
};

}  // namespace vorna
