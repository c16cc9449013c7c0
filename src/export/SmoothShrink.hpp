#pragma once

// QImage's smooth reduction of an opaque picture, done again on the calling thread.
//
// QImage::scaled with Qt::SmoothTransformation reduces a picture by area sampling (Imlib2's
// algorithm, in 14-bit fixed point) and splits the work across Qt's global thread pool; for
// the small copy a blurred backdrop is made from, the hand-offs cost about as much as the
// sums. This repeats the same integer sums for the one case the export needs, an opaque
// picture reduced to less than half its size on both sides, where Qt always takes its area
// sampling path: the same bytes, on the drawer's own thread.

#include <QImage>
#include <QSize>

namespace vorna {

// `source` reduced to `size`: exactly
// `source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
//        .convertToFormat(QImage::Format_ARGB32_Premultiplied)`.
// Only for a Format_RGB32 source that `size` reduces to less than half on both sides (where
// area sampling may reach a pixel beyond the last row, Qt's reading is not repeated either);
// otherwise a null image, and the caller asks QImage.
QImage shrinkOpaqueSmoothly(const QImage& source, QSize size);

}  // namespace vorna
