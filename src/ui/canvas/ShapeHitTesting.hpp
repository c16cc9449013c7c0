#pragma once

// Which shape a pointer meets on the canvas: a shape is hit on its filled outline (non-zero
// winding), so a bordered shape answers on its inside too and an invisible pixelated one
// on its whole area. Pure functions; main thread, like the canvas.

#include <QPainterPath>
#include <QPointF>
#include <optional>
#include <vector>

#include "document/Geometry.hpp"
#include "document/ShapeClip.hpp"

namespace vorna {

// The outline of `shape` in canvas points with the non-zero winding fill rule.
QPainterPath shapeHitPath(const ShapeClip& shape, Size canvasSize);

// The topmost shape of `shapes` (in their draw order, pixelated ones lowest) whose outline
// holds `point` (canvas points), or none.
std::optional<ShapeClip> topmostShapeAt(const std::vector<ShapeClip>& shapes, Size canvasSize, QPointF point);

}  // namespace vorna
