/*
 * Derives what a source's block on the canvas shows and how it answers a framing drag, from the
 * values passed in and without keeping state. The texts fall back in steps, from a missing kind to
 * an unavailable source to the normal description. The aspect ratio takes the best information at
 * hand, and the drag uses that same ratio to convert pointer points into a framing position.
 */
#include "ui/canvas/SourceBlock.hpp"

#include <algorithm>
#include <cmath>

#include "capture/LivePictureMaker.hpp"
#include "document/SourceFramingGeometry.hpp"
#include "ui/style/SymbolIcons.hpp"

namespace vorna {

namespace {

QString kindWord(SourceKind kind) {
  switch (kind) {
    case SourceKind::displayCapture:
      return QStringLiteral("Display");
    case SourceKind::windowCapture:
      return QStringLiteral("Window");
    case SourceKind::cameraCapture:
      return QStringLiteral("Camera");
  }
  return {};
}

}  // namespace

SourceBlockPlaceholder sourceBlockPlaceholder(const SourceBlockValues& values) {
  // The kind is tested first because the lines below dereference it.
  if (!values.hasKind())
    return {QStringLiteral("questionmark.video"), QStringLiteral("Select Source"), sourceBlockDetailText(values)};
  const SourceKind kind = *values.source->kind;
  if (values.isUnavailable)
    return {sourceKindSymbol(kind), QStringLiteral("Source unavailable"), sourceBlockDetailText(values)};
  return {sourceKindSymbol(kind), QString::fromStdString(values.source->displayName), sourceBlockDetailText(values)};
}

QRectF placeholderContentArea(const QRectF& slot, const std::optional<QRectF>& keepClear) {
  constexpr double kGap = 4;
  constexpr double kMinimumHeight = 24;
  if (!keepClear || !keepClear->intersects(slot)) return slot;
  // Each strip is the slot's part above or below `keepClear`, less the gap. In a slot from 0 to
  // 100 with 30 to 50 kept clear, above is 26 high and below 46, so the lower strip from 54 is
  // used. A height can turn negative when `keepClear` passes the slot's edge; the minimum height
  // then rules that strip out.
  const QRectF above(slot.left(), slot.top(), slot.width(), keepClear->top() - kGap - slot.top());
  const QRectF below(slot.left(), keepClear->bottom() + kGap, slot.width(), slot.bottom() - keepClear->bottom() - kGap);
  const QRectF& larger = above.height() >= below.height() ? above : below;
  return larger.height() >= kMinimumHeight ? larger : slot;
}

QString sourceBlockDetailText(const SourceBlockValues& values) {
  if (!values.hasKind()) return QStringLiteral("Missing input");
  if (values.isUnavailable) return QStringLiteral("Unavailable input");
  const double ratio = values.instruction.frame.standardized().height() / values.canvasHeight * 100.0;
  // A frame 270 high on a canvas of 1080 gives 25. A canvas height of zero makes the ratio
  // infinite or NaN, for which `lround` has no defined result, so 0 is shown.
  const long percent = std::isfinite(ratio) ? std::lround(ratio) : 0;
  // A percent sign without a digit after it is no placeholder for `arg` and stays in the text.
  return QStringLiteral("%1 / %2% canvas / %3% zoom")
      .arg(kindWord(*values.source->kind))
      .arg(percent)
      .arg(rawValue(values.instruction.zoomLevel));
}

// Sources in order of preference: the ratio stored with the playback clip, the playback picture,
// the live frame, then a default by kind. The picture counts only together with a clip.
double sourceBlockAspectRatio(const SourceBlockValues& values) {
  if (values.playbackClip != nullptr && values.playbackClip->sourceAspectRatio)
    return *values.playbackClip->sourceAspectRatio;
  if (values.playbackClip != nullptr && values.playbackPicture != nullptr)
    return values.playbackPicture->sourceAspectRatio;
  if (values.previewFrame != nullptr && !values.previewFrame->image.isNull()) {
    const QSize captured = livePictureSourceSize(values.previewFrame->image);
    // The height is raised to at least 1, so an empty size does not divide by zero.
    return static_cast<double>(captured.width()) / std::max(captured.height(), 1);
  }
  if (!values.hasKind()) return 1.0;
  switch (*values.source->kind) {
    case SourceKind::displayCapture:
    case SourceKind::windowCapture:
      return 16.0 / 9.0;
    case SourceKind::cameraCapture:
      return 4.0 / 3.0;
  }
  return 1.0;
}

QPainterPath slotOutlinePath(const LayoutSourceShape& shape, const QRectF& rect) {
  QPainterPath path;
  const QRectF r = rect.normalized();
  switch (shape.kind()) {
    case LayoutSourceShape::Kind::rectangle:
      path.addRect(r);
      break;
    case LayoutSourceShape::Kind::circle: {
      // The circle takes the shorter side and is centred: in a 200 by 100 slot it is 100 across,
      // with 50 free on either side.
      const double d = std::min(r.width(), r.height());
      path.addEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
      break;
    }
    case LayoutSourceShape::Kind::roundedRectangle: {
      // The ratio refers to the shorter side, so 0.2 in a 200 by 100 slot gives a radius of 20.
      const double radius = std::min(r.width(), r.height()) * shape.cornerRadiusRatio();
      path.addRoundedRect(r, radius, radius);
      break;
    }
  }
  return path;
}

bool framingDragActs(const SourceBlockValues& values, bool hasCallback) {
  if (!hasCallback || !values.instruction.isVisible) return false;
  // A playback clip is enough by itself, even if the source has no kind or is unavailable.
  return values.playbackClip != nullptr || (values.hasKind() && !values.isUnavailable);
}

SourceFramePosition draggedFramePosition(const SourceBlockValues& values, SourceFramePosition start,
                                         QPointF translation, Size blockSize) {
  const SourceFramingGeometry geometry =
      SourceFramingGeometry::compute(Rect({0, 0}, blockSize), sourceBlockAspectRatio(values),
                                     values.instruction.framing, values.instruction.zoomScale);
  // `translation` has to be the whole drag since `start`, as it is added to that position.
  // Starting at 0.2, a drag of 30 points over an overflow of 100 gives 0.5. Without overflow the
  // axis keeps its position, which also avoids a division by zero.
  const double x = geometry.overflowX > 0 ? start.x + translation.x() / geometry.overflowX : start.x;
  const double y = geometry.overflowY > 0 ? start.y + translation.y() / geometry.overflowY : start.y;
  return {std::clamp(x, -1.0, 1.0), std::clamp(y, -1.0, 1.0)};
}

}  // namespace vorna
