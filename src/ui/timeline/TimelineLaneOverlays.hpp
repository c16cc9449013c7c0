#pragma once

// What the lane area draws above its lanes, bottom to top: the edit-range band with its In
// and Out marks, the playhead, the hover line, the chunk drop indicator and the highlight
// markers. Lines stand with their leading edge on their time, held inside the track at its
// end (the drop indicator is centred on its time); a glow is a few wide strokes of low
// opacity around the line. Painting is in
// lane-content coordinates (x from the content's left edge, y from the top of the lanes).
//
// A move of the pointer or of the playhead repaints only the strips these overlays change
// (`overlayChangeRegion`), never the whole area. Main thread only.

#include <QPainter>
#include <QRegion>
#include <optional>
#include <utility>

#include "ui/timeline/TimelineAreaPainter.hpp"

namespace vorna {

// The widest reach of any overlay line's glow beyond its time, in points.
inline constexpr double kOverlayGlowReach = 14;

// A vertical line `width` wide whose leading edge is at `x`, from `top` to `bottom`, with a
// glow of `glowOpacity` (of the colour's own opacity) that fades out over `glowRadius`.
void drawGlowingLine(QPainter& painter, double x, double width, double top, double bottom, const QColor& color,
                     double glowOpacity, double glowRadius);

// Paints the overlays of `frame` over lanes `height` points tall (the larger of the visible
// lanes and their content), clipped to `exposedContent`.
void paintLaneOverlays(QPainter& painter, const TimelineAreaFrame& frame, double height, const QRectF& exposedContent);

// The band's left and right x (content coordinates) for a range: at least 2 points wide, and
// inside the track.
std::pair<double, double> editRangeBandX(const TimelineAreaScale& scale, double lower, double upper);

// What changes on screen when the hover line moves from `oldLineX` to `newLineX` and the
// band from `oldBand` to `newBand` (x pairs, all viewport coordinates; none when not drawn):
// strips around the two lines and the parts of the band between its old and new ends, from
// `top` to `bottom`.
QRegion overlayChangeRegion(std::optional<double> oldLineX, std::optional<double> newLineX,
                            std::optional<std::pair<double, double>> oldBand,
                            std::optional<std::pair<double, double>> newBand, double top, double bottom);

}  // namespace vorna
