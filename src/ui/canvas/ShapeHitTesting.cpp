/*
 * Tests points against the export outline of a shape, so the clickable area follows the geometry
 * that the export code builds.
 */
#include "ui/canvas/ShapeHitTesting.hpp"

#include "export/ShapePainting.hpp"

namespace vorna {

QPainterPath shapeHitPath(const ShapeClip& shape, Size canvasSize) {
  QPainterPath path = exportShapePath(shape, canvasSize);
  path.setFillRule(Qt::WindingFill);
  return path;
}

std::optional<ShapeClip> topmostShapeAt(const std::vector<ShapeClip>& shapes, Size canvasSize, QPointF point) {
  const std::vector<ShapeClip> ordered = shapeDrawOrder(shapes);
  // Draw order runs from bottom to top, so the first hit in reverse is the topmost.
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
    if (shapeHitPath(*it, canvasSize).contains(point)) return *it;
  return std::nullopt;
}

}  // namespace vorna
