/*
 * Draws the packed rows of shape bars and, during a drag, the marker at the edge being moved.
 * paintShapeTrack goes row by row, skips what lies outside the exposed rectangle, and hands each
 * visible bar to paintBar and, if selected, to paintHandles; the accent line and pill come last so
 * that they lie over the bars. Times reach the screen through the frame's TimelineAreaScale, and
 * previewOf settles once per paint whether a drag is shown at all. Painter state is saved and
 * restored around each change of clip or opacity.
 */
#include "ui/timeline/TimelineShapeTrackPainter.hpp"

#include <QFontMetricsF>
#include <algorithm>

#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

constexpr double kDraggedBarOpacity = 0.58;
constexpr double kLabelPadding = 7;
constexpr double kPillRise = 18;

QFont labelFont() { return textFont(TextStyle::caption2, TextWeight::bold); }
QFont pillFont() { return monospacedDigitsFont(textStylePixelSize(TextStyle::caption2), TextWeight::bold); }

const ShapeTimelineDragPreview* previewOf(const TimelineAreaFrame& f) {
  if (f.shapeDrag == nullptr) return nullptr;
  const auto& shapes = f.content.inputs.shapes;
  // A preview whose shape is gone shows nothing.
  const bool present =
      std::any_of(shapes.begin(), shapes.end(), [&](const ShapeClip& s) { return s.id == f.shapeDrag->shapeID; });
  return present ? f.shapeDrag : nullptr;
}

void paintBar(QPainter& p, const QRectF& bar, const ShapeClip& shape, bool selected) {
  p.setPen(Qt::NoPen);
  p.setBrush(VornaPalette::withOpacity(shapeFillColour(shape), shape.style == ShapeStyle::bordered ? 0.34 : 0.86));
  p.drawRoundedRect(bar, 6, 6);
  p.setBrush(Qt::NoBrush);
  if (selected) {
    // A stroke is centred on its path, so the 2 point pen is inset by 1 and the 1 point pen below
    // by 0.5; the outline then stays inside the bar, and the corner radius shrinks by the same
    // amount.
    p.setPen(QPen(Qt::white, 2));
    p.drawRoundedRect(bar.adjusted(1, 1, -1, -1), 5, 5);
  } else {
    p.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.22), 1));
    p.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
  }
  // Symbol and name, 7 points in, cut at the bar's end.
  const QRectF content = bar.adjusted(kLabelPadding, 0, -kLabelPadding, 0);
  // The padding takes 14 points, so a bar narrower than 20 points gets no symbol or name.
  if (content.width() < 6) return;
  const QColor foreground =
      shape.color == ShapeColor::black ? QColor(Qt::white) : VornaPalette::withOpacity(Qt::black, 0.78);
  const QFont font = labelFont();
  const QFontMetricsF metrics(font);
  const double side = std::min(content.width(), metrics.height());
  p.save();
  // Intersecting keeps the track's clip in force; replacing it would let labels paint outside the
  // lane.
  p.setClipRect(content, Qt::IntersectClip);
  drawSymbol(p, QRectF(content.left(), content.center().y() - side / 2, side, side),
             QString::fromStdString(shapeKindSymbol(shape.kind)), foreground);
  p.setFont(font);
  p.setPen(foreground);
  const QRectF name = content.adjusted(side + 3, 0, 0, 0);
  p.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
             metrics.elidedText(QString::fromStdString(shapeKindName(shape.kind)), Qt::ElideRight, name.width()));
  p.restore();
}

void paintHandles(QPainter& p, const QRectF& bar, bool dragged) {
  p.save();
  // Multiplies the painter's current opacity instead of replacing it. The caller has already
  // restored the bar's 0.58, so the two do not combine.
  if (dragged) p.setOpacity(p.opacity() * 0.72);
  for (const bool isStart : {true, false}) {
    const QRectF handle = shapeTrimHandleRect(bar, isStart);
    p.setPen(Qt::NoPen);
    p.setBrush(VornaPalette::withOpacity(Qt::black, 0.4));
    p.drawRoundedRect(handle.adjusted(-1, -1, 1, 1), 3, 3);
    p.setBrush(Qt::white);
    p.drawRoundedRect(handle, 2, 2);
  }
  p.restore();
}

}  // namespace

QColor shapeFillColour(const ShapeClip& shape) {
  if (shape.style == ShapeStyle::pixelated) return VornaPalette::rgb(0.251, 0.784, 0.878);  // the standard teal
  return VornaPalette::shapeSwatch(shape.color);
}

ShapeLaneTimes shapeLaneTimes(const TimelineAreaFrame& f) {
  return {f.content.inputs.timelineLength(), f.content.scale.displayDuration, f.content.inputs.playheadTime()};
}

QRectF shapeDragPillRect(const TimelineAreaFrame& f, const TimelineLaneRow& row, double edgeX) {
  const QFontMetricsF metrics(pillFont());
  // Measuring a fixed sample keeps the pill's width the same while the time changes during a drag.
  const double width = metrics.horizontalAdvance(QStringLiteral("00:00.00")) + 10;
  const double height = metrics.height() + 4;
  const double W = f.content.scale.contentWidth;
  // The pill starts 18 points left of the edge and is held within 0 and W - 42. With W = 1000, an
  // edge at 500 gives 482, one at 10 gives 0 and one at 990 gives 958. A track under 42 points
  // puts it at 0.
  const double x = std::min(std::max(0.0, W - 42), std::max(0.0, edgeX - 18));
  return {f.content.scale.trackStart() + x, row.top - kPillRise, width, height};
}

void paintShapeTrack(QPainter& p, const TimelineAreaFrame& f, const TimelineLaneRow& row, const QRectF& exposed) {
  const TimelineViewInputs& in = f.content.inputs;
  const TimelineAreaScale& scale = f.content.scale;
  const double trackHeight = f.content.layout.trackHeight;
  const auto& rows = f.content.lanes.shapeRows;
  const ShapeLaneTimes times = shapeLaneTimes(f);
  const ShapeTimelineDragPreview* preview = previewOf(f);
  const QRectF track(scale.trackStart(), row.top, scale.contentWidth, row.height);

  p.save();
  // The clip reaches kPillRise + 2 = 20 points above the lane, because the pill is drawn there and
  // would otherwise be cut off.
  p.setClipRect(track.adjusted(0, -kPillRise - 2, 0, 0).intersected(exposed.adjusted(-1, -1, 1, 1)));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QRectF background(track.left(), row.top + static_cast<double>(i) * (trackHeight + kLaneSpacing),
                            track.width(), trackHeight);
    if (!background.intersects(exposed)) continue;
    p.setPen(Qt::NoPen);
    p.setBrush(VornaPalette::withOpacity(Qt::white, 0.06));
    // Only the exposed part is filled, which keeps the shape small on a wide zoomed track. The
    // extra 8 points on each side push the 6 point rounded corners of a cut end out of view.
    p.drawRoundedRect(background.intersected(exposed.adjusted(-8, 0, 8, 0)), 6, 6);
    for (const ShapeClip& shape : rows[i]) {
      const auto [start, end] = displayedShapeSpan(shape, preview, times);
      const QRectF bar = shapeBarRect(scale, row, trackHeight, static_cast<int>(i), start, end);
      // The 2 points of slack keep a bar from being skipped when only its rim touches the exposed
      // area.
      if (!bar.adjusted(-2, -2, 2, 2).intersects(exposed)) continue;
      const bool dragged = preview != nullptr && preview->shapeID == shape.id;
      const bool selected = in.selectedShapeID == shape.id;
      p.save();
      if (dragged) p.setOpacity(kDraggedBarOpacity);
      paintBar(p, bar, shape, selected);
      p.restore();
      if (selected) paintHandles(p, bar, dragged);
    }
  }

  if (preview != nullptr) {
    // previewOf has already found this ID in the same list, so the search succeeds and the result
    // can be dereferenced without a check.
    const auto shape =
        std::find_if(in.shapes.begin(), in.shapes.end(), [&](const ShapeClip& s) { return s.id == preview->shapeID; });
    const double edge = draggedEdgeTime(*shape, *preview, times);
    const double x = scale.offsetForTime(edge);
    // The accent line with its glow, its leading edge at x, as high as the lane.
    p.fillRect(QRectF(track.left() + x - 4, row.top, 10, row.height),
               VornaPalette::withOpacity(VornaPalette::accent(), 0.6 * 0.4));
    p.fillRect(QRectF(track.left() + x, row.top, 2, row.height), VornaPalette::accent());
    const QRectF pill = shapeDragPillRect(f, row, x);
    p.setPen(Qt::NoPen);
    p.setBrush(VornaPalette::accent());
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setFont(pillFont());
    p.setPen(Qt::black);
    p.drawText(pill, Qt::AlignCenter, QString::fromStdString(shapeDragPillText(edge)));
  }
  p.restore();
}

}  // namespace vorna
