/*
 * Turns an action row into rectangles on the lane. The exposed rectangle becomes a time range, the
 * lane's list gives the index span for it, and the items of that span are placed, tested against
 * the exposed area, filled and outlined. A collapsed group draws its merged ranges and returns;
 * other rows go on to their blocks, which also get captions. Both loops keep the right edge of the
 * last item drawn to thin out crowded ones.
 */
#include "ui/timeline/TimelineBlockTrackPainter.hpp"

#include <QFontMetricsF>
#include <algorithm>

#include "ui/style/FittedText.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/ActionValueText.hpp"

namespace vorna {

namespace {

// Below this width a rounded outline cannot be seen; such blocks are filled as plain
// rectangles, which costs a fraction of an antialiased path.
constexpr double kPlainRectWidth = 12;
constexpr double kCaptionPadding = 4;
constexpr double kCaptionMinimumScale = 0.65;

QColor groupColour(TimelineActionLaneGroup group) {
  switch (group) {
    case TimelineActionLaneGroup::zoom:
      return VornaPalette::laneBlue();
    case TimelineActionLaneGroup::framing:
      return VornaPalette::laneTeal();
    case TimelineActionLaneGroup::visibility:
      return VornaPalette::laneAmber();
  }
  return VornaPalette::laneBlue();
}

// A selected block skips the plain rectangle, so its outline shows even at the 8-point minimum
// width. The painter's pen and brush are left changed for the caller.
void paintOutlinedBlock(QPainter& p, const QRectF& rect, const QColor& fill, bool selected, double idleOpacity) {
  if (rect.width() < kPlainRectWidth && !selected) {
    p.fillRect(rect, fill);
    return;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(rect, 6, 6);
  if (!selected && idleOpacity == 0) return;
  p.setPen(QPen(VornaPalette::withOpacity(Qt::white, selected ? 0.9 : idleOpacity), selected ? 2 : 1));
  p.setBrush(Qt::NoBrush);
  // Half the pen's width: a stroke is centred on its path, so this inset keeps it inside the
  // block.
  const double inset = selected ? 1 : 0.5;
  p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), 6 - inset, 6 - inset);
}

// `metrics` must be those of `font`. A caption that fits is drawn directly; the fitting runs only
// for one that is too wide.
void paintCaption(QPainter& p, const QRectF& rect, const QString& caption, const QFont& font,
                  const QFontMetricsF& metrics) {
  const QRectF text = rect.adjusted(kCaptionPadding, 0, -kCaptionPadding, 0);
  if (caption.isEmpty() || text.width() < 4) return;
  p.setPen(VornaPalette::withOpacity(Qt::white, 0.92));
  if (metrics.horizontalAdvance(caption) <= text.width()) {
    p.setFont(font);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, caption);
    return;
  }
  drawFittedText(p, text, Qt::AlignVCenter | Qt::AlignLeft, fitText(caption, font, text.width(), kCaptionMinimumScale));
}

// The exposed times, widened by a block's 8-point minimum width and its gaps.
std::pair<double, double> exposedTimes(const TimelineAreaScale& scale, const QRectF& exposed) {
  // Ten points expressed as time. A short block is drawn wider than its duration and can reach
  // into the exposed area while its times lie outside it. With 1000 points showing 50 seconds the
  // slack is 0.5 seconds; a content width of 0 gives none instead of dividing by it.
  const double slack = scale.contentWidth > 0 ? 10 * scale.displayDuration / scale.contentWidth : 0;
  return {scale.timeForOffset(exposed.left() - scale.trackStart()) - slack,
          scale.timeForOffset(exposed.right() - scale.trackStart()) + slack};
}

}  // namespace

QColor actionLaneColour(const TimelineLaneRow& row) {
  if (row.kind == TimelineLaneKind::layout) return VornaPalette::laneViolet();
  if (row.kind == TimelineLaneKind::popup) return VornaPalette::laneCoral();
  return groupColour(row.group.value_or(TimelineActionLaneGroup::zoom));
}

void paintActionTrack(QPainter& p, const TimelineAreaFrame& f, const TimelineLaneRow& row, const QRectF& exposed) {
  const TimelineViewInputs& in = f.content.inputs;
  const TimelineAreaScale& scale = f.content.scale;
  const QColor colour = actionLaneColour(row);
  const auto [from, to] = exposedTimes(scale, exposed);
  if (row.kind == TimelineLaneKind::collapsedGroup && row.group) {
    const auto* ranges = f.content.lanes.group(*row.group);
    if (ranges == nullptr) return;
    const auto [first, last] = ranges->span(from, to);
    const QColor fill = VornaPalette::withOpacity(colour, 0.78);
    double drawnRight = -1e300;
    for (std::size_t i = first; i < last; ++i) {
      const ActionGroupRange& range = ranges->items[i];
      // Index and count are those of the whole list, not of the visible span, so the first item on
      // screen is not taken for the lane's first.
      const QRectF rect = blockRect(scale, row, range.start, range.end, i, ranges->items.size());
      const bool selected = in.selectedActionBlockID && std::find(range.blockIDs.begin(), range.blockIDs.end(),
                                                                  *in.selectedActionBlockID) != range.blockIDs.end();
      if (!rect.intersects(exposed) || (rect.left() < drawnRight && !selected)) continue;
      paintOutlinedBlock(p, rect, fill, selected, 0);
      drawnRight = rect.right();
    }
    return;
  }
  if (!row.lane) return;
  const auto* blocks = f.content.lanes.lane(*row.lane);
  if (blocks == nullptr) return;
  const auto [first, last] = blocks->span(from, to);
  const QFont font = textFont(TextStyle::caption2, TextWeight::bold);
  const QFontMetricsF metrics(font);
  const QColor fill = VornaPalette::withOpacity(colour, 0.72);
  // Where blocks crowd closer than their 8-point minimum width (a long timeline at low zoom),
  // a block starting under the one drawn before it is left out: it would be covered anyway.
  double drawnRight = -1e300;
  for (std::size_t i = first; i < last; ++i) {
    const TimelineActionBlock& block = blocks->items[i];
    const QRectF rect = blockRect(scale, row, block.startTime, block.endTime, i, blocks->items.size());
    const bool selected = in.selectedActionBlockID == block.id;
    // After a block drawn from 100 to 108, one starting at 103 is skipped and leaves drawnRight at
    // 108, so one starting at 108 is drawn. The selected block is drawn even where it overlaps.
    if (!rect.intersects(exposed) || (rect.left() < drawnRight && !selected)) continue;
    paintOutlinedBlock(p, rect, fill, selected, 0.18);
    // The 12 points that leave paintCaption its minimum of 4, tested here so that no label is
    // built for a narrower block.
    if (rect.width() >= 2 * kCaptionPadding + 4) {
      paintCaption(p, rect, QString::fromStdString(shortValueLabel(block.value)), font, metrics);
    }
    drawnRight = rect.right();
  }
}

}  // namespace vorna
