/*
 * Turns shape clips into painter paths and paints them in two passes. The first fills the
 * pixelated shapes from one shared blur of the picture beneath; the second fills or strokes the
 * others in the order given. Both passes take their outlines from `exportShapePath`, so its checks
 * for unusable geometry hold for every style.
 */
#include "export/ShapePainting.hpp"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "export/ExportBlur.hpp"

namespace vorna {

namespace {

bool isFinite(const NormalizedPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A geometry without arrow ends is taken to have a frame, which is why the frame pointer is
// dereferenced without a test.
bool isFinite(const ShapeGeometry& geometry) {
  if (const ShapeGeometry::Arrow* arrow = geometry.arrowEnds()) return isFinite(arrow->start) && isFinite(arrow->end);
  const NormalizedRect& r = *geometry.frameRect();
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

QPainterPath exportShapePath(const ShapeClip& shape, Size canvasSize) {
  const double W = canvasSize.width;
  const double H = canvasSize.height;
  QPainterPath path;
  if (!isFinite(shape.geometry) || !std::isfinite(W) || !std::isfinite(H)) return path;
  if (const ShapeGeometry::Arrow* arrow = shape.geometry.arrowEnds()) {
    const auto corners =
        ShapeGeometry::arrowPath({W * arrow->start.x, H * arrow->start.y}, {W * arrow->end.x, H * arrow->end.y}, W);
    QPolygonF polygon;
    for (const Point& p : corners) {
      // Finite fractions can still overflow once multiplied by the canvas size or combined into
      // corners, so the results are tested again.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
      polygon << QPointF(p.x, p.y);
    }
    path.addPolygon(polygon);
    path.closeSubpath();
  } else if (const NormalizedRect* r = shape.geometry.frameRect()) {
    const QRectF rect(W * r->x, H * r->y, W * r->width, H * r->height);
    // The far edges are sums: x and width may each be finite while x + width is not.
    if (!std::isfinite(rect.right()) || !std::isfinite(rect.bottom())) return path;
    if (shape.kind == ShapeKind::ellipse) {
      path.addEllipse(rect);
    } else {
      path.addRect(rect);
    }
  }
  return path;
}

QColor shapeColor(ShapeColor color) {
  switch (color) {
    case ShapeColor::white:
      return QColor::fromRgbF(1, 1, 1);
    case ShapeColor::black:
      return QColor::fromRgbF(0, 0, 0);
    case ShapeColor::red:
      return QColor::fromRgbF(1.0f, 0.12f, 0.1f);
    case ShapeColor::orange:
      return QColor::fromRgbF(1.0f, 0.48f, 0.08f);
    case ShapeColor::cyan:
      return QColor::fromRgbF(0.0f, 0.86f, 0.95f);
  }
  return Qt::white;
}

// A canvas 1920 wide gives 11.52; below about 167 the floor of 1 takes over.
double shapeBorderWidth(double canvasWidth) { return std::max(1.0, 0.006 * canvasWidth); }

// A canvas 1920 wide gives 96; below 240 the floor of 12 takes over.
double pixelatedShapeBlurRadius(double canvasWidth) { return std::max(12.0, 0.05 * canvasWidth); }

std::vector<ShapeClip> shapeDrawOrder(const std::vector<ShapeClip>& shapes) {
  std::vector<ShapeClip> ordered = shapes;
  std::stable_sort(ordered.begin(), ordered.end(), [](const ShapeClip& a, const ShapeClip& b) {
    const bool aPixelated = a.style == ShapeStyle::pixelated;
    const bool bPixelated = b.style == ShapeStyle::pixelated;
    // When just one of the two is pixelated, it goes first whatever its rank; creation order
    // decides only within a group.
    if (aPixelated != bPixelated) return aPixelated;
    return a.creationOrder < b.creationOrder;
  });
  return ordered;
}

void paintShapes(QPainter& painter, const QImage& beneath, const std::vector<const ShapeClip*>& shapes,
                 Size canvasSize) {
  if (shapes.empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);

  // Pixelated shapes first, all from one blur of what lies beneath them. Each is filled on
  // its own so overlapping outlines never cancel out.
  QRectF bounds;
  // Empty paths have a null bounding rectangle, which adds nothing to the union. With no usable
  // pixelated shape the bounds stay null and the blur is skipped.
  for (const ShapeClip* shape : shapes)
    if (shape->style == ShapeStyle::pixelated) bounds |= exportShapePath(*shape, canvasSize).boundingRect();
  if (!bounds.isNull() && !beneath.isNull()) {
    // Only the area around the pixelated shapes is blurred: three standard deviations
    // beyond their bounds, what lies further out adds nothing inside them.
    const double ratio = beneath.devicePixelRatio();
    const double sigma = pixelatedShapeBlurRadius(canvasSize.width);
    const double margin = 3 * sigma;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    // Points become device pixels here, rounded outwards to whole pixels and cut to the picture.
    // At a ratio of 2 and a canvas 1920 wide, the margin of 288 points becomes 576 pixels on each
    // side.
    const QRect region = QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio)
                             .toAlignedRect()
                             .intersected(beneath.rect());
    // The blur works from a copy taken before anything is painted, so even when `beneath` is the
    // painter's own device, no shape painted here shows up in it. The deviation is scaled by the
    // ratio as well, since the copy is in device pixels.
    QImage blurred = region.isEmpty() ? QImage() : blurredForOutput(beneath.copy(region), region.size(), sigma * ratio);
    if (!blurred.isNull()) {
      blurred.setDevicePixelRatio(1);
      QBrush texture(blurred);
      QTransform placement = QTransform::fromTranslate(region.x() / ratio, region.y() / ratio);
      // Maps the blur's pixels back to canvas points, scaling first and then moving to the
      // region's corner. At a ratio of 2, a blur of the region's size is scaled by 0.5. The
      // image's own ratio was set to 1 so that this transform alone carries it.
      placement.scale(static_cast<double>(region.width()) / ratio / blurred.width(),
                      static_cast<double>(region.height()) / ratio / blurred.height());
      texture.setTransform(placement);
      for (const ShapeClip* shape : shapes)
        if (shape->style == ShapeStyle::pixelated) painter.fillPath(exportShapePath(*shape, canvasSize), texture);
    }
  }

  const double lineWidth = shapeBorderWidth(canvasSize.width);
  for (const ShapeClip* shape : shapes) {
    switch (shape->style) {
      case ShapeStyle::solid:
        painter.fillPath(exportShapePath(*shape, canvasSize), shapeColor(shape->color));
        break;
      case ShapeStyle::bordered:
        painter.strokePath(exportShapePath(*shape, canvasSize),
                           QPen(shapeColor(shape->color), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        break;
      // Belongs to the first pass; painting it here would cover shapes already drawn.
      case ShapeStyle::pixelated:
        break;
    }
  }
  painter.restore();
}

}  // namespace vorna
