/*
 * Works out the rectangle that a source's picture takes up relative to its slot. `compute` settles
 * the mode through `resolved`, chooses between two sizes of the source's own ratio, zooms the
 * chosen one and has `anchoredOrigin` place it; the excess over the slot then scales the framing's
 * position. Nothing is kept between calls, so equal arguments give equal geometry.
 */
#include "document/SourceFramingGeometry.hpp"

#include <algorithm>

namespace vorna {

namespace {
constexpr double kMinimumAspectRatio = 0.01;
constexpr double kSmartFitTolerance = 0.28;  // ratios further apart than this are fitted
}  // namespace

SourceFitMode resolved(SourceFitMode mode, double sourceAspectRatio, double targetAspectRatio) {
  if (mode != SourceFitMode::smart) return mode;
  const double x = std::max(sourceAspectRatio, kMinimumAspectRatio);
  const double y = std::max(targetAspectRatio, kMinimumAspectRatio);
  // Smaller over larger, so swapping the two ratios changes nothing. A 16:9 source in a 4:3 frame
  // gives q = 0.75 and 1 - q = 0.25, which fills; in a square frame q = 0.5625 and 1 - q = 0.4375,
  // which fits.
  const double q = std::min(x, y) / std::max(x, y);
  return (q <= 0 || 1 - q > kSmartFitTolerance) ? SourceFitMode::fit : SourceFitMode::fill;
}

Point anchoredOrigin(SourceAnchor anchor, Size container, Size content) {
  const double W = container.width;
  const double H = container.height;
  const double cw = content.width;
  const double ch = content.height;
  switch (anchor) {
    case SourceAnchor::center:
      // Negative when the content is larger than the container: 150 in 100 starts at -25 and hangs
      // out by 25 on both sides.
      return {(W - cw) / 2, (H - ch) / 2};
    case SourceAnchor::topCenter:
      return {(W - cw) / 2, 0};
    case SourceAnchor::bottomCenter:
      return {(W - cw) / 2, H - ch};
    case SourceAnchor::leftCenter:
      return {0, (H - ch) / 2};
    case SourceAnchor::rightCenter:
      return {W - cw, (H - ch) / 2};
  }
  return {};
}

SourceFramingGeometry SourceFramingGeometry::compute(const Rect& slot, double sourceAspectRatio,
                                                     const SourceFraming& framing, double zoomScale) {
  const double W = slot.size.width;
  const double H = slot.size.height;
  const double t = W / std::max(H, 1.0);
  const double a = std::max(sourceAspectRatio, kMinimumAspectRatio);

  SourceFramingGeometry g;
  g.mode = resolved(framing.fitMode, sourceAspectRatio, t);

  // Whole width when the slot is relatively taller than the source, whole height otherwise.
  const Size byWidth{W, W / a};
  const Size byHeight{a * H, H};
  // A 1600 x 900 slot (t = 1.78) and a 4:3 source give byWidth = 1600 x 1200, which covers the
  // slot, and byHeight = 1200 x 900, which fits inside it.
  g.coveringSize = t >= a ? byWidth : byHeight;
  const Size fitted = t >= a ? byHeight : byWidth;
  const Size unscaled = g.mode == SourceFitMode::fill ? g.coveringSize : fitted;

  // Zoomed before anchoring, so that the anchored edge stays in place at every zoom.
  g.contentSize = {zoomScale * unscaled.width, zoomScale * unscaled.height};
  const Point anchored = anchoredOrigin(framing.anchor, {W, H}, g.contentSize);
  // Half the excess: content 1200 high in a slot of 900 gives 150, and from a centred anchor a
  // position of 1 brings its top edge exactly to the slot's.
  g.overflowX = std::max(0.0, (g.contentSize.width - W) / 2);
  g.overflowY = std::max(0.0, (g.contentSize.height - H) / 2);
  g.contentRect =
      Rect(slot.origin.x + anchored.x + framing.position.x * g.overflowX,
           slot.origin.y + anchored.y + framing.position.y * g.overflowY, g.contentSize.width, g.contentSize.height);
  return g;
}

}  // namespace vorna
