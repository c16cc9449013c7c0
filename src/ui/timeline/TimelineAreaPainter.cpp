/*
 * Draws the timeline's ruler, lanes and label background for one frame description, keeping to the
 * exposed rectangle. paintTimelineArea is the entry: it lays the background, then has paintRuler
 * work in viewport coordinates and paintLanes in lane coordinates under a translated painter,
 * where rows go on to the track painters by kind. Positions come from the frame's scale and scroll
 * offsets. The drawing order matters, since later steps cover earlier ones.
 */
#include "ui/timeline/TimelineAreaPainter.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/FrameRulerMarks.hpp"
#include "ui/timeline/TimelineAudioTrackPainter.hpp"
#include "ui/timeline/TimelineBlockTrackPainter.hpp"
#include "ui/timeline/TimelineChunkTrackPainter.hpp"
#include "ui/timeline/TimelineLaneOverlays.hpp"
#include "ui/timeline/TimelineShapeTrackPainter.hpp"

namespace vorna {

namespace {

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
    case TimelineLaneKind::popup:
    case TimelineLaneKind::collapsedGroup:
    case TimelineLaneKind::groupLane:
    case TimelineLaneKind::shapes:
      return actionLaneColour(row);
  }
  // Reached only by a kind without a case; with no default, a compiler's switch warning can point
  // out a newly added kind.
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
  // With the track starting at 100 and a scroll of 300, origin is -200, so exposed columns 0 to 50
  // ask for marks between 200 and 250 on the track.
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
    // drawText takes a baseline, so this centres the text on half the ruler's height: ascent 10
    // and descent 2 put the baseline at 17 + 4 = 21.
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

void paintLanes(QPainter& p, const TimelineAreaFrame& f, const QRectF& exposedContent) {
  const TimelineAreaScale& scale = f.content.scale;
  const TimelineLaneLayout& layout = f.content.layout;
  const double trackLeft = scale.trackStart();
  for (const TimelineLaneRow& row : layout.rows) {
    // The Shapes lane's drag pill stands above its top.
    const double reach = row.kind == TimelineLaneKind::shapes ? 20 : 0;
    // Ending the loop here relies on the rows running from top to bottom. With the exposed bottom
    // at 100, a Shapes row at 115 is still painted (115 - 20 = 95), while another kind at 115 ends
    // the loop.
    if (row.top - reach > exposedContent.bottom()) break;
    if (row.top + row.height < exposedContent.top()) continue;
    if (row.kind == TimelineLaneKind::shapes) {
      paintShapeTrack(p, f, row, exposedContent);
      continue;
    }
    const QRectF track(trackLeft, row.top, scale.contentWidth, row.height);
    p.setPen(Qt::NoPen);
    p.setBrush(VornaPalette::withOpacity(Qt::white, 0.06));
    // The bar is cut 8 points outside the exposed columns, more than the corner radius of 6, so
    // corners rounded at a sideways cut fall outside the clip and show no notch.
    p.drawRoundedRect(track.intersected(exposedContent.adjusted(-8, 0, 8, 0)), 6, 6);
    if (row.kind == TimelineLaneKind::audio) {
      paintAudioTrack(p, f, row, laneColour(row), exposedContent);
    } else if (row.isMediaRow()) {
      paintChunkTrack(p, f, row, laneColour(row), exposedContent);
    } else {
      // Blocks never reach past the track's trailing edge.
      p.save();
      // setClipRect replaces the current clip instead of narrowing it, so the exposed area is
      // intersected in again; the restore brings back the lanes' clip for the next row.
      p.setClipRect(track.intersected(exposedContent.adjusted(-1, -1, 1, 1)));
      paintActionTrack(p, f, row, exposedContent);
      p.restore();
    }
  }

  paintLaneOverlays(p, f, std::max(layout.contentHeight, f.viewportSize.height()), exposedContent);
}

}  // namespace

double playheadViewportX(const TimelineAreaFrame& frame) {
  const TimelineAreaScale& scale = frame.content.scale;
  const double D = scale.displayDuration;
  const double t = frame.content.inputs.playheadTime();
  // A time outside the duration is held at the track's ends, and a duration of 0 gives the start
  // instead of a division by zero. Time 5 of 20 is a quarter of the content width.
  const double fraction = D > 0 ? std::min(1.0, std::max(0.0, t / D)) : 0.0;
  return scale.trackStart() + scale.contentWidth * fraction - frame.horizontalOffset;
}

// The left edge sits 16 before the time's x, held between 0 and C - 32: for C = 500, x = 10 gives
// 0 and x = 490 gives 468. On a track narrower than 32 the upper bound becomes 0. The width is
// measured on a fixed text, so it stays the same as the time changes; the metrics must be those of
// the font the capsule is drawn in.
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
  // The capsule is centred on the ruler's bottom edge, so its lower half needs the extra 12; the
  // band then ends at 46, above the lanes at 50.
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
    // The inverse of the translation above: with a vertical offset of 30, viewport y 50 to 90
    // becomes lane y 30 to 70.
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
  // Filled last because the ruler, the lanes and the fade all span the viewport's full width.
  if (labels.intersects(exposed)) p.fillRect(labels.intersected(exposed), VornaPalette::panelBackground());
}

}  // namespace vorna
