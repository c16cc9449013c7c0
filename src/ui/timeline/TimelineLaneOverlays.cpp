/*
 * Paints the time markers that lie over the lanes and works out which strips to repaint when the
 * hover line or the band moves. In paintLaneOverlays each step covers the ones before, so the
 * order of the calls is the stacking order. Without a positive display duration, lines fall back
 * to the track's start and the edit range is left out. overlayChangeRegion keeps no state: its
 * caller has to remember the old positions.
 */
#include "ui/timeline/TimelineLaneOverlays.hpp"

#include <algorithm>
#include <cmath>

#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

// A glow is drawn as this many strokes, each wider than the one before by an equal step.
constexpr int kGlowStrokes = 3;

// A line `width` wide stands with its leading edge on `x`, but never past the track's end, so
// that a line at the end of the timeline stays in view.
double lineLeft(const TimelineAreaScale& scale, double x, double width) {
  return std::max(scale.trackStart(), std::min(x, scale.trackStart() + scale.contentWidth - width));
}

// Horizontal edges round outwards, so partly covered pixel columns count: 10.4 to 20.2 becomes 10
// to 21.
QRect strip(double left, double right, double top, double bottom) {
  const int x0 = static_cast<int>(std::floor(std::min(left, right)));
  const int x1 = static_cast<int>(std::ceil(std::max(left, right)));
  return {x0, static_cast<int>(std::floor(top)), x1 - x0, static_cast<int>(std::ceil(bottom - top))};
}

void paintEditRange(QPainter& p, const TimelineAreaFrame& f, double height) {
  const TimelineAreaScale& scale = f.content.scale;
  if (!(scale.displayDuration > 0)) return;
  if (f.displayedEditRange) {
    const auto [x0, x1] = editRangeBandX(scale, f.displayedEditRange->first, f.displayedEditRange->second);
    p.fillRect(QRectF(x0, 0, x1 - x0, height), VornaPalette::withOpacity(VornaPalette::recording(), 0.22));
  }
  const auto& selection = f.content.inputs.selection;
  // The marks come from the selection, not from the displayed range, and each is drawn even while
  // the other is unset.
  for (const auto& mark : {selection.editRangeStart, selection.editRangeEnd}) {
    if (!mark) continue;
    p.fillRect(QRectF(lineLeft(scale, scale.xForTime(*mark), 2), 0, 2, height),
               VornaPalette::withOpacity(VornaPalette::recording(), 0.95));
  }
}

}  // namespace

void drawGlowingLine(QPainter& p, double x, double width, double top, double bottom, const QColor& color,
                     double glowOpacity, double glowRadius) {
  if (glowOpacity > 0 && glowRadius > 0) {
    QColor glow = color;
    glow.setAlphaF(static_cast<float>(std::clamp(glowOpacity * color.alphaF() / kGlowStrokes, 0.0, 1.0)));
    // All strokes cover the centre but only the widest reaches the rim, which makes the fade. The
    // playhead's radius of 5 gives reaches of about 1.7, 3.3 and 5, each stroke at 0.4 / 3 of the
    // line's opacity.
    for (int i = 1; i <= kGlowStrokes; ++i) {
      const double reach = glowRadius * i / kGlowStrokes;
      p.fillRect(QRectF(x - reach, top, width + 2 * reach, bottom - top), glow);
    }
  }
  p.fillRect(QRectF(x, top, width, bottom - top), color);
}

std::pair<double, double> editRangeBandX(const TimelineAreaScale& scale, double lower, double upper) {
  const double x0 = scale.xForTime(std::min(lower, upper));
  const double x1 = scale.xForTime(std::max(lower, upper));
  // A range too short to see becomes 2 points wide: 300 to 301 turns into 300 to 302, or 299 to
  // 301 if the track ends at 301.
  if (x1 - x0 > 2) return {x0, x1};
  const double left = lineLeft(scale, x0, 2);
  return {left, left + 2};
}

void paintLaneOverlays(QPainter& p, const TimelineAreaFrame& f, double height, const QRectF& exposed) {
  const TimelineAreaScale& scale = f.content.scale;
  const TimelineViewInputs& in = f.content.inputs;
  const double D = scale.displayDuration;
  paintEditRange(p, f, height);

  // A playhead beyond the duration is clamped to the track's end, and lineLeft then keeps its 2
  // points in view.
  const double fraction = D > 0 ? std::clamp(in.playheadTime() / D, 0.0, 1.0) : 0.0;
  drawGlowingLine(p, lineLeft(scale, scale.trackStart() + scale.contentWidth * fraction, 2), 2, 0, height, Qt::white,
                  0.4, 5);

  if (f.hoverTimestamp) {
    const double x = D > 0 ? scale.xForTime(*f.hoverTimestamp) : scale.trackStart();
    drawGlowingLine(p, lineLeft(scale, x, 1), 1, 0, height, VornaPalette::withOpacity(VornaPalette::accent(), 0.9),
                    0.35, 4);
  }

  if (f.dropMarkerTime) {
    const double x = D > 0 ? scale.xForTime(*f.dropMarkerTime) : scale.trackStart();
    p.fillRect(QRectF(x - 5, 0, 10, height), VornaPalette::withOpacity(VornaPalette::accent(), 0.18));
    // Starting at x - 1.5 centres the 3-point line in the 10-point band; neither goes through
    // lineLeft, so both may overhang the track's ends.
    drawGlowingLine(p, x - 1.5, 3, 0, height, VornaPalette::accent(), 0.58, 8);
  }

  // Highlights: whole-pixel columns without antialiasing, the cheap fill path for many.
  const QColor highlight = VornaPalette::withOpacity(VornaPalette::highlight(), 0.95);
  const int fullHeight = static_cast<int>(std::ceil(height));
  const bool antialiased = p.testRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const HighlightMarker& marker : in.highlights) {
    const double x = lineLeft(scale, D > 0 ? scale.xForTime(marker.timestamp) : scale.trackStart(), 2);
    if (x + 2 < exposed.left() || x > exposed.right()) continue;
    p.fillRect(QRect(static_cast<int>(std::lround(x)), 0, 2, fullHeight), highlight);
  }
  // Puts back the caller's setting, as the painter may be used further.
  p.setRenderHint(QPainter::Antialiasing, antialiased);
}

QRegion overlayChangeRegion(std::optional<double> oldLineX, std::optional<double> newLineX,
                            std::optional<std::pair<double, double>> oldBand,
                            std::optional<std::pair<double, double>> newBand, double top, double bottom) {
  QRegion region;
  if (oldLineX != newLineX) {
    for (const auto& x : {oldLineX, newLineX}) {
      // Both positions are needed, the old one to erase and the new one to draw. The reach must
      // cover line and glow: the hover line needs 1 + 4 = 5 points of the 14.
      if (x) region += strip(*x - kOverlayGlowReach, *x + kOverlayGlowReach, top, bottom);
    }
  }
  if (oldBand != newBand) {
    if (oldBand && newBand) {
      // Only what lies between the old and the new ends changes.
      for (const auto& [from, to] :
           {std::pair{oldBand->first, newBand->first}, std::pair{oldBand->second, newBand->second}}) {
        // Going from 100-200 to 100-250 adds only the strip from 199 to 251; the unmoved end adds
        // nothing.
        if (from != to) region += strip(std::min(from, to) - 1, std::max(from, to) + 1, top, bottom);
      }
    } else {
      for (const auto& band : {oldBand, newBand}) {
        if (band) region += strip(band->first - 1, band->second + 1, top, bottom);
      }
    }
  }
  return region;
}

}  // namespace vorna
