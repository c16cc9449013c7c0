#pragma once

// Small drawing helpers shared by the custom-painted views: dashed pens in point lengths,
// painting a layer through an antialiased outline (QPainter clip paths are not
// antialiased), offscreen layers at device pixels, and the translucent "material" veil.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <initializer_list>

class QPainter;

namespace vorna {

// A pen of `width` whose dashes and gaps are given in points, as a design states them
// (QPen counts them in pen widths). `phase` is in points too.
QPen dashedPen(const QColor& color, double width, std::initializer_list<double> dashesInPoints, double phase = 0,
               Qt::PenCapStyle cap = Qt::FlatCap);

// A transparent layer covering `rect` (points) at `devicePixelRatio`, to paint into with
// the painter returned by `beginLayerPainter`.
QImage makeLayer(const QRectF& rect, double devicePixelRatio);

// The same into `layer`, reusing its memory when it is unshared and already of the size
// needed (a repaint then allocates nothing).
void resetLayer(QImage& layer, const QRectF& rect, double devicePixelRatio);

// Sets `painter` up on `layer` so that it paints in the same point coordinates as the
// painter the layer will be drawn back with (its top-left at `rect.topLeft()`).
void beginLayerPainter(QPainter& painter, QImage& layer, const QRectF& rect);

// Draws `layer` (made by makeLayer for `rect`) through `outline` with antialiased edges:
// the outline is filled with the layer as its texture, as the export clips its slots.
void fillThroughOutline(QPainter& painter, const QPainterPath& outline, const QImage& layer, const QRectF& rect);

// The interface's ultra-thin material over `rect`: `backdrop` (what lies beneath, drawn
// into `backdropRect`) blurred strongly under a dark translucent tint, the whole at
// `opacity`. Without a backdrop only the tint is drawn.
void drawMaterialVeil(QPainter& painter, const QRectF& rect, const QImage& backdrop, const QRectF& backdropRect,
                      double opacity);

}  // namespace vorna
