#pragma once

// Gaussian blur of a picture for the interface, on the export's blur (ExportBlur): the work
// is done on a reduced copy, so a large radius costs about as much as a small one.

#include <QImage>
#include <QRectF>

class QPainter;

namespace vorna {

// What lies beyond the picture's edges while it is blurred: transparency (the blurred
// picture fades out at its edges and spills a little beyond them, like a view blurred over
// a clear background), or the edge pixels repeated (full strength up to the edges).
enum class BlurEdges { transparent, clamped };

// Draws `source` blurred into `target` (the painter's coordinates). `radius` is the blur's
// standard deviation in the units of `target`. With transparent edges the result reaches
// three radii beyond `target`; clip the painter when that must not show. A null source or an
// empty target draws nothing; a radius of 0 or less draws the source unblurred.
void drawBlurredImage(QPainter& painter, const QRectF& target, const QImage& source, double radius, BlurEdges edges);

// The blurred picture as an image with the rectangle it covers, for callers that cache it:
// draw `image` smoothly scaled into `rect`.
struct BlurredImage {
  QImage image;
  QRectF rect;
};
BlurredImage blurredImage(const QRectF& target, const QImage& source, double radius, BlurEdges edges);

}  // namespace vorna
