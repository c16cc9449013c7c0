/*
 * Turns a slot's framing and zoom into the whole-pixel size its picture needs.
 */
#include "ui/canvas/PlaybackDrawTarget.hpp"

#include <algorithm>
#include <cmath>

#include "document/SourceFramingGeometry.hpp"

namespace vorna {

QSize PlaybackDrawTarget::contentPixels(double aspectRatio) const {
  const SourceFramingGeometry geometry =
      SourceFramingGeometry::compute(Rect({0, 0}, slotSize), aspectRatio, framing, zoomScale);
  // A content width of 100.2 points at ratio 2 is 200.4, so 201 pixels.
  return {std::max(1, static_cast<int>(std::ceil(geometry.contentSize.width * devicePixelRatio))),
          std::max(1, static_cast<int>(std::ceil(geometry.contentSize.height * devicePixelRatio)))};
}

}  // namespace vorna
