#pragma once

#include <QSize>
#include <optional>

#include "document/Geometry.hpp"
#include "document/SourceFraming.hpp"

namespace vorna {

// Where a slot's playback picture is drawn: the slot's size in points, its framing and zoom,
// the device pixel ratio and the ratio the source is placed by. The decoding thread scales each picture straight to the
// content size this gives for the picture's aspect ratio, so the canvas draws it without scaling.
struct PlaybackDrawTarget {
  Size slotSize;
  SourceFraming framing;
  double zoomScale = 1;
  double devicePixelRatio = 1;
  // The clip's recorded ratio (width / height), when it has one; else the decoded picture's.
  std::optional<double> recordedAspectRatio;

  bool isEmpty() const { return !(slotSize.width > 0) || !(slotSize.height > 0); }
  // The zoomed content size in device pixels for a source of `aspectRatio`, rounded up, at
  // least 1 x 1: the size `LiveFrameCache` draws a picture of that ratio at.
  QSize contentPixels(double aspectRatio) const;

  friend bool operator==(const PlaybackDrawTarget&, const PlaybackDrawTarget&) = default;
};

}  // namespace vorna
