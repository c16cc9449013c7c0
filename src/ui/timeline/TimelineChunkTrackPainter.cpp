/*
 * Draws a lane's segments as bars in up to two passes, first those at rest and then the dragged
 * ones. Each pass places a segment, shifts it if it is dragged, drops it if it lies outside the
 * exposed area and hands the rest to paintChunkBar. The shadow and outline of a drag are separate
 * functions, so that other painters can put their own body between them.
 */
#include "ui/timeline/TimelineChunkTrackPainter.hpp"

#include <QPaintDevice>
#include <QPainterPath>

#include "ui/style/DropShadowCache.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

// Below this width a rounded outline cannot be seen; such bars are filled as plain
// rectangles, which costs a fraction of an antialiased path.
constexpr double kPlainRectWidth = 12;

// Inset by half of the 2-point pen, so that the centred stroke stays inside the bar.
QRectF outlineRect(const QRectF& bar) { return bar.adjusted(1, 1, -1, -1); }

void paintChunkBar(QPainter& p, const QRectF& bar, const QColor& colour, bool selected, bool dragged,
                   DropShadowCache* shadows) {
  // Drawn before the painter's opacity is lowered, because the shadow's colour already includes
  // that factor: 0.48 * 0.62 is about 0.30.
  if (dragged) paintChunkDragShadow(p, shadows, bar);
  const QColor body = VornaPalette::withOpacity(colour, 0.82);
  if (!selected && !dragged && bar.width() < kPlainRectWidth) {
    p.fillRect(bar, body);
    return;
  }
  p.save();
  if (dragged) p.setOpacity(kDraggedChunkOpacity);
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(bar, kChunkCornerRadius, kChunkCornerRadius);
  if (selected) {
    p.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.9), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outlineRect(bar), kChunkCornerRadius - 1, kChunkCornerRadius - 1);
  }
  // Must come before restore() to take the dragged opacity, and after the selection outline, whose
  // path it shares, to lie on top.
  if (dragged) paintChunkDragOutline(p, bar);
  p.restore();
}

}  // namespace

// Two things can be absent: the frame's pointer to the drag, and the drag inside the optional it
// points to.
const TimelineChunkDragState* chunkDragOf(const TimelineAreaFrame& frame) {
  return frame.chunkDrag != nullptr && frame.chunkDrag->has_value() ? &**frame.chunkDrag : nullptr;
}

void paintChunkDragShadow(QPainter& p, DropShadowCache* shadows, const QRectF& bar) {
  if (shadows == nullptr) return;
  QPainterPath outline;
  outline.addRoundedRect(bar, kChunkCornerRadius, kChunkCornerRadius);
  // The shadow of a bar drawn at 0.62: the shadow's own 0.48 of that.
  const DropShadow shadow{QColor::fromRgbF(0, 0, 0, static_cast<float>(0.48 * kDraggedChunkOpacity)), 12, {0, 6}};
  shadows->draw(p, outline, shadow, p.device() != nullptr ? p.device()->devicePixelRatioF() : 1.0);
}

void paintChunkDragOutline(QPainter& p, const QRectF& bar) {
  p.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.95), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(outlineRect(bar), kChunkCornerRadius - 1, kChunkCornerRadius - 1);
}

void paintChunkTrack(QPainter& p, const TimelineAreaFrame& f, const TimelineLaneRow& row, const QColor& colour,
                     const QRectF& exposed) {
  const TimelineViewInputs& in = f.content.inputs;
  const double length = in.timelineLength();
  const auto& segments = f.content.chunks.segments;
  const TimelineChunkDragState* drag = chunkDragOf(f);
  const bool placeholder = f.content.chunks.isPlaceholder;
  // Dragged bars are drawn in a second pass, above the others.
  for (const bool draggedPass : {false, true}) {
    if (draggedPass && drag == nullptr) break;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const RecordingSegment& segment = segments[i];
      // Placeholder segments count as neither dragged nor selected, even if their ids match.
      const bool dragged = !placeholder && drag != nullptr && drag->segmentIDs.contains(segment.id);
      if (dragged != draggedPass) continue;
      QRectF bar = chunkRect(f.content.scale, row, segment, length, i, segments.size());
      // Shifted before the exposure test, so that a dragged bar is judged by where it appears and
      // not by where it came from.
      if (dragged) bar.translate(drag->translationWidth, 0);
      // The shadow reaches 18 points beyond the bar.
      if (!bar.adjusted(-18, -18, 18, 18).intersects(exposed)) continue;
      const bool selected = !placeholder && in.selection.selectedSegmentIDs.contains(segment.id);
      paintChunkBar(p, bar, colour, selected, dragged, f.shadows);
    }
  }
}

}  // namespace vorna
