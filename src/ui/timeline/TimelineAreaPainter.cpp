#include "ui/timeline/TimelineAreaPainter.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/ActionValueText.hpp"
#include "ui/timeline/FrameRulerMarks.hpp"
#include "ui/timeline/TimelineLaneOverlays.hpp"

namespace vorna {

namespace {

// Below this width a rounded outline cannot be seen; such items are filled as plain
// rectangles, which costs a fraction of an antialiased path.
constexpr double kPlainRectWidth = 12;

const QColor& secondaryText() {
  static const QColor color = QColor::fromRgbF(0.92f, 0.92f, 0.96f, 0.6f);
  return color;
}

QFont rulerLabelFont() { return monospacedDigitsFont(textStylePixelSize(TextStyle::caption2), TextWeight::semibold); }
QFont capsuleFont() { return monospacedDigitsFont(textStylePixelSize(TextStyle::caption2), TextWeight::bold); }

QColor laneColour(const TimelineLaneRow& row) {
  switch (row.kind) {
    case TimelineLaneKind::source1:
      return VornaPalette::source1();
    case TimelineLaneKind::source2:
      return VornaPalette::source2();
    case TimelineLaneKind::audio:
      return VornaPalette::warning();
    case TimelineLaneKind::layout:
      return VornaPalette::laneViolet();
    case TimelineLaneKind::popup:
      return VornaPalette::laneCoral();
    case TimelineLaneKind::shapes:
      return VornaPalette::laneAmber();
    case TimelineLaneKind::collapsedGroup:
    case TimelineLaneKind::groupLane:
      if (row.group == TimelineActionLaneGroup::zoom) return VornaPalette::laneBlue();
      if (row.group == TimelineActionLaneGroup::framing) return VornaPalette::laneTeal();
      return VornaPalette::systemMint();
  }
  return VornaPalette::accent();
}

// -- Ruler --

void paintRuler(QPainter& p, const TimelineAreaFrame& f, const QRectF& exposed) {
  const TimelineAreaScale& scale = f.content.scale;
  const double D = scale.displayDuration;
  const double C = scale.contentWidth;
  const long long fps = f.content.inputs.framesPerSecond;
  // Track coordinates of the exposed columns.
  const double origin = scale.trackStart() - f.horizontalOffset;
  const RulerSpan visible{exposed.left() - origin, exposed.right() - origin};

  for (const FrameRulerMark& mark : frameRulerMarks(C, D, fps, visible)) {
    const double x = origin + scale.offsetForTime(mark.timestamp);
    QColor colour = secondaryText();
    colour.setAlphaF(mark.isWholeSecond ? 0.44f : 0.2f);
    p.fillRect(QRectF(x - 0.5, 0, 1, mark.isWholeSecond ? 18 : 10), colour);
  }

  p.setFont(rulerLabelFont());
  p.setPen(secondaryText());
  const QFontMetricsF metrics(p.font());
  for (long long second : rulerSecondLabels(C, D, visible)) {
    const double x = origin + scale.offsetForTime(static_cast<double>(second));
    const QString text = QString::number(second) + QStringLiteral("s");
    p.drawText(QPointF(x, kRulerHeight / 2 + (metrics.ascent() - metrics.descent()) / 2), text);
  }

  const double t = f.hoverTimestamp.value_or(f.content.inputs.playheadTime());
  const QFont font = capsuleFont();
  const QRectF capsule = frameCapsuleRect(f, t, QFontMetricsF(font));
  if (!capsule.intersects(exposed)) return;
  p.setPen(Qt::NoPen);
  p.setBrush(VornaPalette::withOpacity(VornaPalette::panelBackground(), 0.9));
  p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  p.setFont(font);
  p.setPen(VornaPalette::accent());
  p.drawText(capsule, Qt::AlignCenter, QString::fromStdString(frameLabelAt(t, D, fps)));
}

// -- Lanes --

void paintChunks(QPainter& p, const TimelineAreaFrame& f, const TimelineLaneRow& row, const QRectF& exposed) {
  const TimelineViewInputs& in = f.content.inputs;
  const double length = in.timelineLength();
  const QColor colour = laneColour(row);
  const auto* drag = f.chunkDrag != nullptr && f.chunkDrag->has_value() ? &**f.chunkDrag : nullptr;
  auto drawOne = [&](const RecordingSegment& segment) {
    QRectF rect = chunkRect(f.content.scale, row, segment.startTime, segment.effectiveEnd(length));
    const bool dragged = drag != nullptr && drag->segmentIDs.contains(segment.id);
    if (dragged) rect.translate(drag->translationWidth, 0);
    if (!rect.intersects(exposed)) return;
    const bool selected = !f.content.chunks.isPlaceholder && in.selection.selectedSegmentIDs.contains(segment.id);
    if (rect.width() < kPlainRectWidth && !selected) {
      p.fillRect(rect, VornaPalette::withOpacity(colour, dragged ? 0.55 : 0.78));
      return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(VornaPalette::withOpacity(colour, dragged ? 0.55 : 0.78));
    p.drawRoundedRect(rect, 6, 6);
    if (selected) {
      p.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.9), 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 5, 5);
    }
  };
  if (row.kind == TimelineLaneKind::audio) {
    for (const AudioTimelineClip& clip : in.audioClips) drawOne(clip.segment);
  } else {
    for (const RecordingSegment& segment : f.content.chunks.segments) drawOne(segment);
  }
}

void paintBlock(QPainter& p, const QRectF& rect, const QColor& colour, bool selected, const QString& caption) {
  if (rect.width() < kPlainRectWidth && !selected) {
    p.fillRect(rect, VornaPalette::withOpacity(colour, 0.72));
    return;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(VornaPalette::withOpacity(colour, 0.72));
  p.drawRoundedRect(rect, 6, 6);
  p.setPen(QPen(VornaPalette::withOpacity(Qt::white, selected ? 0.9 : 0.18), selected ? 2 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(rect, 6, 6);
  if (caption.isEmpty() || rect.width() < 24) return;
  p.setPen(VornaPalette::withOpacity(Qt::white, 0.92));
  p.drawText(rect.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(p.font()).elidedText(caption, Qt::ElideRight, rect.width() - 8));
}

void paintActionRow(QPainter& p, const TimelineAreaFrame& f, const TimelineLaneRow& row, const QRectF& exposed) {
  const TimelineViewInputs& in = f.content.inputs;
  const TimelineAreaScale& scale = f.content.scale;
  const QColor colour = laneColour(row);
  // The times of the exposed columns, widened by the 8-point minimum width of a block.
  const double slack = scale.contentWidth > 0 ? 10 * scale.displayDuration / scale.contentWidth : 0;
  const double from = scale.timeForOffset(exposed.left() - scale.trackStart()) - slack;
  const double to = scale.timeForOffset(exposed.right() - scale.trackStart()) + slack;
  p.setFont(textFont(TextStyle::caption2, TextWeight::bold));
  if (row.kind == TimelineLaneKind::collapsedGroup && row.group) {
    const auto* ranges = f.content.lanes.group(*row.group);
    if (ranges == nullptr) return;
    const auto [first, last] = ranges->span(from, to);
    double drawnRight = -1e300;
    for (std::size_t i = first; i < last; ++i) {
      const ActionGroupRange& range = ranges->items[i];
      const QRectF rect = blockRect(scale, row, range.start, range.end);
      if (!rect.intersects(exposed) || rect.left() < drawnRight) continue;
      drawnRight = rect.right();
      const bool selected = in.selectedActionBlockID && std::find(range.blockIDs.begin(), range.blockIDs.end(),
                                                                  *in.selectedActionBlockID) != range.blockIDs.end();
      paintBlock(p, rect, colour, selected, {});
    }
    return;
  }
  if (!row.lane) return;
  const auto* blocks = f.content.lanes.lane(*row.lane);
  if (blocks == nullptr) return;
  const auto [first, last] = blocks->span(from, to);
  // Where blocks crowd closer than their 8-point minimum width (a long timeline at low zoom),
  // a block starting under the one drawn before it is left out: it would be covered anyway.
  double drawnRight = -1e300;
  for (std::size_t i = first; i < last; ++i) {
    const TimelineActionBlock& block = blocks->items[i];
    const QRectF rect = blockRect(scale, row, block.startTime, block.endTime);
    const bool selected = in.selectedActionBlockID == block.id;
    if (!rect.intersects(exposed) || (rect.left() < drawnRight && !selected)) continue;
    paintBlock(p, rect, colour, selected,
               rect.width() >= 24 ? QString::fromStdString(shortValueLabel(block.value)) : QString());
    drawnRight = rect.right();
  }
}

void paintShapes(QPainter& p, const TimelineAreaFrame& f, const TimelineLaneRow& row, const QRectF& exposed) {
  const TimelineViewInputs& in = f.content.inputs;
  const double length = in.timelineLength();
  const auto& rows = f.content.lanes.shapeRows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const ShapeClip& shape : rows[i]) {
      const QRectF bar = shapeBarRect(f.content.scale, row, f.content.layout.trackHeight, static_cast<int>(i),
                                      shape.startTime, shape.effectiveEnd(length));
      if (bar.intersects(exposed)) paintBlock(p, bar, laneColour(row), in.selectedShapeID == shape.id, {});
    }
  }
}

void paintLanes(QPainter& p, const TimelineAreaFrame& f, const QRectF& exposedContent) {
  const TimelineAreaScale& scale = f.content.scale;
  const TimelineLaneLayout& layout = f.content.layout;
  const double trackLeft = scale.trackStart();
  for (const TimelineLaneRow& row : layout.rows) {
    if (row.top > exposedContent.bottom()) break;
    if (row.top + row.height < exposedContent.top()) continue;
    const QRectF track(trackLeft, row.top, scale.contentWidth, row.height);
    p.setPen(Qt::NoPen);
    p.setBrush(VornaPalette::withOpacity(Qt::white, 0.04));
    p.drawRoundedRect(track.intersected(exposedContent.adjusted(-8, 0, 8, 0)), 6, 6);
    if (row.isMediaRow()) {
      paintChunks(p, f, row, exposedContent);
    } else if (row.kind == TimelineLaneKind::shapes) {
      paintShapes(p, f, row, exposedContent);
    } else {
      paintActionRow(p, f, row, exposedContent);
    }
  }

  paintLaneOverlays(p, f, std::max(layout.contentHeight, f.viewportSize.height()), exposedContent);
}

}  // namespace

double playheadViewportX(const TimelineAreaFrame& frame) {
  const TimelineAreaScale& scale = frame.content.scale;
  const double D = scale.displayDuration;
  const double t = frame.content.inputs.playheadTime();
  const double fraction = D > 0 ? std::min(1.0, std::max(0.0, t / D)) : 0.0;
  return scale.trackStart() + scale.contentWidth * fraction - frame.horizontalOffset;
}

QRectF frameCapsuleRect(const TimelineAreaFrame& frame, double time, const QFontMetricsF& metrics) {
  const TimelineAreaScale& scale = frame.content.scale;
  const double C = scale.contentWidth;
  const double x = scale.offsetForTime(time);
  const double left = std::min(std::max(0.0, x - 16), std::max(0.0, C - 32));
  const QString widest = QStringLiteral("000f");
  const double width = metrics.horizontalAdvance(widest) + 8;
  const double height = metrics.height() + 2;
  return {scale.trackStart() - frame.horizontalOffset + left, kRulerHeight - height / 2, width, height};
}

void paintTimelineArea(QPainter& p, const TimelineAreaFrame& f, const QRectF& exposed) {
  p.fillRect(exposed, VornaPalette::panelBackground());
  const TimelineAreaScale& scale = f.content.scale;
  const QRectF rulerBand(0, 0, f.viewportSize.width(), kRulerHeight + 12);
  if (exposed.intersects(rulerBand)) {
    p.save();
    p.setClipRect(rulerBand.intersected(exposed));
    paintRuler(p, f, exposed);
    p.restore();
  }
  const QRectF lanesRegion(0, kLanesTop, f.viewportSize.width(), f.viewportSize.height() - kLanesTop);
  const QRectF lanesExposed = lanesRegion.intersected(exposed);
  if (!lanesExposed.isEmpty()) {
    p.save();
    p.setClipRect(lanesExposed);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(-f.horizontalOffset, kLanesTop - f.verticalOffset);
    paintLanes(p, f, lanesExposed.translated(f.horizontalOffset, f.verticalOffset - kLanesTop));
    p.restore();
    // Bottom fade over the lanes.
    const QRectF fade(0, f.viewportSize.height() - 16, f.viewportSize.width(), 16);
    if (fade.intersects(exposed)) {
      QLinearGradient gradient(fade.topLeft(), fade.bottomLeft());
      gradient.setColorAt(0, Qt::transparent);
      gradient.setColorAt(1, VornaPalette::withOpacity(VornaPalette::panelBackground(), 0.72));
      p.fillRect(fade.intersected(exposed), gradient);
    }
  }
  // The label column hides what scrolls under it.
  const QRectF labels(0, 0, scale.labelWidth, f.viewportSize.height());
  if (labels.intersects(exposed)) p.fillRect(labels.intersected(exposed), VornaPalette::panelBackground());
}

}  // namespace vorna
