/*
 * Paints the destination ghosts by turning document geometry into Qt paths and layering shadows,
 * fills and strokes. Both entry points build one slot outline and reuse it for each layer of the
 * box. They save and restore the painter around everything, because the helpers change pen, brush
 * and font without putting them back. Call order is stacking order: in a range edit the connector
 * lies lowest, then the box, then the label.
 */
#include "ui/canvas/DestinationGhostPainter.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>

#include "ui/canvas/SourceBlock.hpp"
#include "ui/style/PaintHelpers.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

QRectF toQ(const Rect& r) {
  // QRectF counts a negative width or height as empty, so without this step such a frame would
  // fail the isEmpty checks below.
  const Rect s = r.standardized();
  return {s.x(), s.y(), s.width(), s.height()};
}
QPointF toQ(Point p) { return {p.x, p.y}; }

QColor accent(double opacity) { return VornaPalette::withOpacity(VornaPalette::accent(), opacity); }
QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }
QColor black(double opacity) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)); }

constexpr double kLabelPaddingX = 7;
constexpr double kLabelPaddingY = 3;

// The area a line of `width` along `outline` covers.
QPainterPath strokeOf(const QPainterPath& outline, double width) {
  // The stroker has no dash pattern by default, so the shadow runs unbroken even where the visible
  // line is dashed.
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  return stroker.createStroke(outline);
}

void paintDot(QPainter& painter, Point centre, double diameter, const QColor& fill) {
  painter.setPen(QPen(black(0.38), 1));
  painter.setBrush(fill);
  // drawEllipse takes radii, hence the halves. The rim is 1 wide and centred on the edge, so a dot
  // of diameter 8 covers 9 points.
  painter.drawEllipse(toQ(centre), diameter / 2, diameter / 2);
}

void paintLabel(QPainter& painter, const QString& text, Point centre) {
  const QFont font = textFont(TextStyle::caption2, TextWeight::bold);
  const QFontMetricsF metrics(font);
  // Text 40 wide and 14 high gives a capsule of 54 x 20; the corner radius of half the height,
  // here 10, makes its ends half circles.
  const QSizeF size(metrics.horizontalAdvance(text) + 2 * kLabelPaddingX, metrics.height() + 2 * kLabelPaddingY);
  const QRectF capsule(centre.x - size.width() / 2, centre.y - size.height() / 2, size.width(), size.height());
  painter.setPen(Qt::NoPen);
  painter.setBrush(accent(0.95));
  painter.drawRoundedRect(capsule, size.height() / 2, size.height() / 2);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(capsule, Qt::AlignCenter, text);
}

}  // namespace

void paintPopupDestinationGhost(QPainter& painter, const LayoutRenderInstruction& instruction, DropShadowCache& shadows,
                                double devicePixelRatio) {
  const QRectF frame = toQ(instruction.frame);
  if (frame.isEmpty()) return;
  const QPainterPath outline = slotOutlinePath(instruction.shape, frame);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The ghost is nearly clear inside: its outline casts the shadow, not its faint fill.
  shadows.draw(painter, strokeOf(outline, 1.5), {black(0.34), 12, QPointF(0, 8)}, devicePixelRatio);
  painter.fillPath(outline, white(0.07));
  painter.strokePath(outline, dashedPen(white(0.72), 1.5, {5, 5}, 0, Qt::RoundCap));
  // The accent line blurred with a deviation of 2: the shadow of the line's own outline.
  shadows.draw(painter, strokeOf(outline, 1), {accent(0.45), 4, QPointF()}, devicePixelRatio);
  painter.restore();
}

void paintRangeEditDestinationGhost(QPainter& painter, const RangeEditDestinationGhostInstruction& ghost,
                                    DropShadowCache& shadows, double devicePixelRatio) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // When only the zoom changes, with frame and framing kept, both ends coincide and there is no
  // connector; the box and label are still drawn.
  if (const std::optional<GhostConnector> connector = ghostConnector(ghost)) {
    painter.setPen(dashedPen(accent(0.88), 1.6, {4, 5}, 0, Qt::RoundCap));
    painter.drawLine(toQ(connector->start), toQ(connector->end));
    // The dots are painted after the line so that they lie over its ends: the small white one
    // where the slot was, the larger accent one where it goes.
    paintDot(painter, connector->start, 6, white(0.78));
    paintDot(painter, connector->end, 8, accent(1));
  }

  const QRectF frame = toQ(ghost.targetInstruction.frame);
  const QPainterPath box = slotOutlinePath(ghost.targetInstruction.shape, frame);
  // An empty frame drops only the box; the label below is still placed from the frame's position.
  if (!frame.isEmpty()) {
    shadows.draw(painter, strokeOf(box, 1.8), {accent(0.18), 10, QPointF()}, devicePixelRatio);
    painter.fillPath(box, accent(0.08));
    painter.strokePath(box, dashedPen(accent(0.92), 1.8, {6, 5}, 0, Qt::RoundCap));
    // This line follows the same outline as the dashes and is painted over them, so it also shows
    // in their gaps and the outline looks closed.
    painter.strokePath(box, QPen(white(0.36), 1));
  }
  paintLabel(painter, QString::fromStdString(laneLabel(ghost)), laneLabelCenter(ghost.targetInstruction.frame));
  painter.restore();
}

}  // namespace vorna
