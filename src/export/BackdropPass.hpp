#pragma once

// The blurred backdrop of a fitted picture, painted in one pass of our own.
//
// QPainter paints the backdrop in two passes over every pixel, each split across its pooled
// threads: the small blurred copy enlarged with smooth scaling and laid over the canvas at an
// opacity, then a translucent darkening laid over that. This pass does both at once on the
// calling thread and gives the same bytes: it repeats the raster engine's arithmetic for
// exactly this case (a pure enlargement of an ARGB32_Premultiplied image, drawn with
// SmoothPixmapTransform, without antialiasing, by a painter that at most moves by whole
// pixels, on an ARGB32_Premultiplied canvas), step for step: the inverse transform and its
// 16.16 fixed-point positions, taken again at the start of every span of at most 2048
// pixels; the vertical then horizontal interpolation with 8-bit weights and truncation; the
// source-over blend at the opacity's 8-bit constant alpha; the darkening's source-over of a
// solid premultiplied colour. Where the case is not exactly that, the pass paints nothing
// and says so, and the caller paints with QPainter.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTransform>

namespace vorna {

struct BackdropLayers {
  QImage blurred;      // ARGB32_Premultiplied, no larger than `fillRect` on either side
  QRectF fillRect;     // where `blurred` is drawn, in the painter's coordinates
  double opacity = 1;  // of the enlarged blurred copy
  QColor darkening;    // laid over it
  // Every pixel of `blurred` has alpha 255 (so it is when the picture it was made from has no
  // alpha channel): the pass then takes a faster way to the same bytes.
  bool opaque = false;
};

// Paints `layers` into `area` of `canvas` (device pixels) as a painter with the world
// transform `world` paints them when it is clipped to `area`: drawImage(fillRect, blurred) at
// `opacity` with SmoothPixmapTransform, then fillRect of `darkening` over the area. Returns
// false, having changed nothing, where it cannot promise QPainter's bytes: a canvas or
// picture of another format, a transform other than a move by whole pixels, a shrinking or
// too large enlargement, an opacity of 1, or an area that the fill rectangle does not cover
// whole or that leaves the canvas. A painter may be active on `canvas`: the pass writes into
// the very pixels it paints (the image is not detached).
bool paintBackdropPass(QImage& canvas, const QRect& area, const QTransform& world, const BackdropLayers& layers);

}  // namespace vorna
