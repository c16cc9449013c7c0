#pragma once

// The drawn content of one slot's live frame, kept between repaints: the frame scaled to
// its content size and the slot-sized picture of backdrop and frame that the export's slot
// drawing makes from it. A repaint with the same frame, slot size and framing costs one
// blit; a new frame (a new QImage cacheKey) costs one scaling and one slot drawing.
// Main thread only.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <optional>

#include "document/Geometry.hpp"
#include "document/SourceFraming.hpp"

namespace vorna {

class LiveFrameCache {
 public:
  // The slot's content for `frame` in a slot of `slotSize` points with `framing` and
  // `zoomScale`, at `devicePixelRatio`: an image of the slot's size in device pixels
  // (its device pixel ratio set), clear where nothing is drawn. Null for an empty slot or
  // a null frame. The picture is placed by `aspectRatio` (width / height) when given, else by
  // the proportions it was captured at (`livePictureSourceSize`); a frame already at its drawn
  // size is drawn without scaling.
  const QImage& slotContent(const QImage& frame, Size slotSize, const SourceFraming& framing, double zoomScale,
                            double devicePixelRatio, std::optional<double> aspectRatio = std::nullopt);

  // How many slot pictures were drawn (not served from the cache), for tests.
  int drawCount() const { return drawCount_; }
  // The pixel size the last slot picture showed its frame at (empty before the first).
  QSize contentPixels() const { return contentPixels_; }

 private:
  struct ContentKey {
    qint64 frameKey = 0;
    Size slotSize;
    SourceFraming framing;
    double zoomScale = 0;
    double devicePixelRatio = 0;
    double aspectRatio = 0;  // as placed: given, or as captured
    friend bool operator==(const ContentKey&, const ContentKey&) = default;
  };

  const QImage& scaledFrame(const QImage& frame, QSize pixels);

  qint64 scaledKey_ = 0;
  QSize scaledSize_;
  QImage scaled_;
  ContentKey contentKey_;
  QImage content_;
  QSize contentPixels_;
  int drawCount_ = 0;
};

}  // namespace vorna
