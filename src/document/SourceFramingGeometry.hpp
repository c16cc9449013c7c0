#pragma once

// Where a source's picture lands inside its slot: fitted or filled by its aspect ratio,
// zoomed, anchored and offset by the slot's framing. The preview's live frame, the playback
// video and the export all place sources through `SourceFramingGeometry::compute`, so that
// what the creator sees is what the export writes. Pure functions on values.

#include "document/CompositionEnums.hpp"
#include "document/Geometry.hpp"
#include "document/SourceFraming.hpp"

namespace vorna {

// Turns `smart` into `fit` or `fill` for a picture of `sourceAspectRatio` in a frame of
// `targetAspectRatio` (both width / height); `fit` and `fill` come back unchanged. With both
// ratios floored at 0.01 and q the smaller over the larger, `smart` fits when q <= 0 or the
// ratios differ by more than 28 % (1 - q > 0.28), and fills otherwise.
SourceFitMode resolved(SourceFitMode mode, double sourceAspectRatio, double targetAspectRatio);

// The origin of content of `content` size anchored inside a container of `container` size,
// in the container's own coordinates.
Point anchoredOrigin(SourceAnchor anchor, Size container, Size content);

struct SourceFramingGeometry {
  SourceFitMode mode = SourceFitMode::fit;  // never smart
  Size contentSize;                         // zoomed
  Size coveringSize;                        // the unzoomed size that fills the slot; what a blurred backdrop covers
  double overflowX = 0;                     // how far the content may move either way from its anchored place
  double overflowY = 0;
  Rect contentRect;  // in the coordinates of the slot rectangle it was computed for

  // The geometry of a source of `sourceAspectRatio` (width / height) in `slot` (canvas
  // coordinates, origin top left, y down) with `framing` and `zoomScale` (1.0 at 100 %).
  // The position moves the content by its value times the overflow: positive x to the
  // right, positive y downwards; on an axis without overflow it changes nothing. Never
  // divides by zero: the slot height counts as at least 1 for its ratio and the source
  // ratio is floored at 0.01; an empty slot gives a degenerate rectangle.
  static SourceFramingGeometry compute(const Rect& slot, double sourceAspectRatio, const SourceFraming& framing,
                                       double zoomScale);

  friend bool operator==(const SourceFramingGeometry&, const SourceFramingGeometry&) = default;
};

}  // namespace vorna
