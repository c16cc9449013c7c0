#pragma once

// How annotation shapes look, for the export's frames and the preview canvas alike: one
// outline, one colour table, one border and one pixelated blur, so a shape on the canvas
// and in the exported video is the same picture.
//
// Geometry is normalised to the canvas; everything here works in canvas points (the
// canvas width and height times the fractions), origin top left, y down. Pure drawing: no
// state, any thread (each call with its own painter and images).

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <vector>

#include "document/Geometry.hpp"
#include "document/ShapeClip.hpp"

class QPainter;

namespace vorna {

// The outline of a shape in canvas points: the arrow polygon of ShapeGeometry::arrowPath
// (the canvas width as reference size) for an arrow geometry whatever the kind; for a
// frame, the inscribed ellipse for kind `ellipse`, else the rectangle. A geometry with a
// coordinate that is not finite gives an empty path (nothing drawn, nothing hit); a
// zero-length arrow collapses onto its point and covers nothing.
QPainterPath exportShapePath(const ShapeClip& shape, Size canvasSize);

// The shape colours: white and black pure, red, orange and cyan the standard ones.
QColor shapeColor(ShapeColor color);

// The width of a bordered shape's line: max(1, 0.006 x canvas width).
double shapeBorderWidth(double canvasWidth);

// The standard deviation of the pixelated shapes' blur: max(12, 0.05 x canvas width).
double pixelatedShapeBlurRadius(double canvasWidth);

// Back to front: pixelated shapes first, then the rest; within each group ascending
// `creationOrder`, equal ranks in the order given (a stable sort).
std::vector<ShapeClip> shapeDrawOrder(const std::vector<ShapeClip>& shapes);

// Paints `shapes` (in the order given, back to front) with `painter`, whose device shows
// the canvas in points. `beneath` is the picture the pixelated shapes obscure, in device
// pixels of the canvas (its devicePixelRatio maps points to pixels; it may be the
// painter's own device): it is blurred with clamped edges around the pixelated shapes'
// bounds plus three standard deviations, once for all of them, and that blur fills each
// pixelated outline before any other shape is painted. Solid shapes fill their outline;
// bordered ones stroke it (round caps and joins) and leave the inside unpainted.
void paintShapes(QPainter& painter, const QImage& beneath, const std::vector<const ShapeClip*>& shapes,
                 Size canvasSize);

}  // namespace vorna
