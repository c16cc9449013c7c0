#pragma once

// Paints source blocks: the playback picture, the live frame or the placeholder (gradient,
// grid, icon, title and detail), the dimming and "Hidden" veils, all clipped to the slot's
// outline with antialiased edges, with the outline and shadow of a raised block. A picture is
// drawn with its fitted backdrop through the export's slot drawing. Keeps each slot's drawn
// content (so a backdrop is blurred once per picture) and the blocks' shadows between
// repaints. Main thread only.

#include <QImage>
#include <QRectF>
#include <map>

#include "document/SourceID.hpp"
#include "ui/canvas/LiveFrameCache.hpp"
#include "ui/canvas/SourceBlock.hpp"
#include "ui/style/DropShadowCache.hpp"

class QPainter;

namespace vorna {

class SourceBlockPainter {
 public:
  // Paints the block of `values` at its instruction's frame (canvas points) with `painter`,
  // whose device has `devicePixelRatio`.
  void paint(QPainter& painter, const SourceBlockValues& values, double devicePixelRatio);

  // Paints the placeholder's column of icon, title and detail into `rect`.
  static void paintPlaceholderContent(QPainter& painter, const QRectF& rect, const SourceBlockPlaceholder& placeholder);

  const LiveFrameCache& liveFrames(SourceID slot) { return liveFrames_[slot]; }
  // The pixel size each slot's live picture was last shown at (slots never shown live: none).
  const std::map<SourceID, QSize>& liveDrawnSizes() const { return liveDrawnSizes_; }

 private:
  void paintPlaceholder(QPainter& painter, const QRectF& rect, const SourceBlockValues& values);
  static void paintHiddenVeil(QPainter& painter, const QRectF& rect);
  static void paintOutline(QPainter& painter, const QPainterPath& outline);

  std::map<SourceID, LiveFrameCache> liveFrames_;
  std::map<SourceID, QSize> liveDrawnSizes_;
  std::map<SourceID, QImage> layers_;  // each slot's block, reused between repaints
  DropShadowCache shadows_;
};

}  // namespace vorna
