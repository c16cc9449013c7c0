/*
 * Strokes static guide lines with a QPainter. The safe-zone guides are four calls of the single
 * dashed-line routine on strips one point thick, while the grid is gathered into one path and
 * stroked in one go. Pen and render hints are changed between save and restore, so the caller's
 * painter state survives.
 */
#include "ui/canvas/CanvasGuides.hpp"

#include <QPainter>
#include <QPainterPath>

#include "ui/style/PaintHelpers.hpp"

namespace vorna {

namespace {

constexpr double kGridSpacing = 28;

}  // namespace

void paintDashedGuideLine(QPainter& painter, const QRectF& bounds, GuideAxis axis) {
  painter.save();
  QPen pen = dashedPen(QColor::fromRgbF(1, 1, 1, 0.24f), 1, {6, 6}, 0, Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter.setPen(pen);
  // With antialiasing off, a line that falls between two pixel rows stays crisp instead of
  // spreading faintly over both.
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (axis == GuideAxis::horizontal) {
    const double y = bounds.top() + bounds.height() / 2;
    painter.drawLine(QPointF(bounds.left(), y), QPointF(bounds.right(), y));
  } else {
    const double x = bounds.left() + bounds.width() / 2;
    painter.drawLine(QPointF(x, bounds.top()), QPointF(x, bounds.bottom()));
  }
  painter.restore();
}

void paintSafeZoneGuides(QPainter& painter, const QRectF& frame) {
  // With a negative width or height the edges would swap and the strips below would fall outside
  // the frame.
  const QRectF f = frame.normalized();
  // The line runs through the middle of its strip, half a point inside the edge: a top of 100
  // gives y = 100.5, a bottom of 500 gives 499.5.
  paintDashedGuideLine(painter, QRectF(f.left(), f.top(), f.width(), 1), GuideAxis::horizontal);
  paintDashedGuideLine(painter, QRectF(f.left(), f.bottom() - 1, f.width(), 1), GuideAxis::horizontal);
  paintDashedGuideLine(painter, QRectF(f.left(), f.top(), 1, f.height()), GuideAxis::vertical);
  paintDashedGuideLine(painter, QRectF(f.right() - 1, f.top(), 1, f.height()), GuideAxis::vertical);
}

void paintGridPattern(QPainter& painter, const QRectF& bounds) {
  QPainterPath path;
  const double w = bounds.width();
  const double h = bounds.height();
  for (double x = 0; x <= w; x += kGridSpacing) {
    path.moveTo(bounds.left() + x, bounds.top());
    path.lineTo(bounds.left() + x, bounds.top() + h);
  }
  for (double y = 0; y <= h; y += kGridSpacing) {
    path.moveTo(bounds.left(), bounds.top() + y);
    path.lineTo(bounds.left() + w, bounds.top() + y);
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.45f), 0.6));
  painter.drawPath(path);
  painter.restore();
}

}  // namespace vorna
