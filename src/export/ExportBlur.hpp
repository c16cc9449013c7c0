#pragma once

// A Gaussian blur at constant cost per pixel: three box passes in each direction with
// widths chosen to approximate the Gaussian, edge pixels repeated beyond the border (so the
// picture keeps full strength up to its edges). Large radii blur a reduced copy.

#include <QImage>
#include <QSize>

namespace vorna {

// `source` as if scaled to `outputSize` and blurred with standard deviation `sigma` measured
// in pixels of that size. The work is done on a copy reduced so that the blur there needs a
// standard deviation of at most about 2.5 pixels, and the result stays at that reduced size
// (ARGB32_Premultiplied): draw it smoothly scaled onto the `outputSize` area. A null source
// or an empty size gives a null image.
QImage blurredForOutput(const QImage& source, QSize outputSize, double sigma);

// Blurs `image` (ARGB32_Premultiplied) in place at its own resolution.
void gaussianBlurInPlace(QImage& image, double sigma);

}  // namespace vorna
