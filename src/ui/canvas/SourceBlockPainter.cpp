/*
 * Draws one source block in either of two ways. A visible picture in a plain rectangle goes
 * straight to the canvas; everything else is composed in a per-slot layer image, veiled there if
 * needed, and then put on the canvas through the slot's outline. Shadow comes first and outline
 * last, so content covers the one and stays under the other. The layers, drawn content and shadows
 * outlive a repaint, keyed by source ID where they belong to a slot.
 */
#include "ui/canvas/SourceBlockPainter.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <optional>

#include "ui/canvas/CanvasGuides.hpp"
#include "ui/style/FittedText.hpp"
#include "ui/style/PaintHelpers.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

constexpr double kDimmingVeilOpacity = 0.84;
constexpr double kHiddenVeilOpacity = 0.45;
constexpr double kHiddenContentOpacity = 0.32;
constexpr double kGridOpacity = 0.18;
const DropShadow kRaisedShadow{QColor::fromRgbF(0, 0, 0, 0.34f), 16, QPointF(0, 10)};

QRectF toQ(const Rect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

// The negated comparisons also turn away a NaN size, which a plain test for zero or less would let
// through.
void SourceBlockPainter::paint(QPainter& painter, const SourceBlockValues& values, double devicePixelRatio) {
  const QRectF rect = toQ(values.instruction.frame.standardized());
  if (!(rect.width() > 0) || !(rect.height() > 0)) return;
  const QPainterPath outline = slotOutlinePath(values.instruction.shape, rect);
  if (values.isRaised()) shadows_.draw(painter, outline, kRaisedShadow, devicePixelRatio);

  // What the block shows of its source: the playback picture while recorded media is shown
  // (nothing before its first picture or where no segment covers the time, so the canvas
  // background shows, as in the export), else the live frame.
  const QImage* frame = nullptr;
  // Set for a playback picture only; a live frame is passed on with no ratio.
  std::optional<double> aspectRatio;
  if (values.playbackClip != nullptr) {
    if (values.playbackPicture != nullptr && !values.playbackPicture->image.isNull()) {
      frame = &values.playbackPicture->image;
      aspectRatio = values.playbackPicture->sourceAspectRatio;
    }
  } else if (values.showsLiveFrame()) {
    frame = &values.previewFrame->image;
  }
  // Call this only when `frame` is set, since it dereferences it without a check. The returned
  // reference points into the slot's cache, so it is drawn at once rather than kept. The pixel
  // size is noted for live frames alone, so playback leaves the last live size standing.
  const auto content = [&]() -> const QImage& {
    LiveFrameCache& cache = liveFrames_[values.instruction.sourceID];
    const QImage& drawn = cache.slotContent(*frame, {rect.width(), rect.height()}, values.instruction.framing,
                                            values.instruction.zoomScale, devicePixelRatio, aspectRatio);
    if (values.playbackClip == nullptr && !drawn.isNull()) {
      liveDrawnSizes_[values.instruction.sourceID] = cache.contentPixels();
    }
    return drawn;
  };

  // A visible picture in a plain rectangle needs no layer of its own: its cached content is
  // drawn straight onto the canvas.
  if (frame != nullptr && values.instruction.isVisible &&
      values.instruction.shape.kind() == LayoutSourceShape::Kind::rectangle) {
    // No veil is lost by returning early: the dimming veil needs a slot without playback that is
    // unbound or unavailable, which rules out both kinds of `frame`, and the hidden veil needs an
    // invisible slot.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawImage(rect.topLeft(), content());
    painter.restore();
    if (values.isRaised()) paintOutline(painter, outline);
    return;
  }

  // A reference into the map, so the image allocated for this slot stays there for the next
  // repaint.
  QImage& layer = layers_[values.instruction.sourceID];
  resetLayer(layer, rect, devicePixelRatio);
  if (layer.isNull()) return;
  QPainter lp;
  beginLayerPainter(lp, layer, rect);
  lp.setRenderHint(QPainter::Antialiasing);
  if (frame != nullptr) {
    lp.drawImage(rect.topLeft(), content());
  } else if (values.playbackClip == nullptr) {
    paintPlaceholder(lp, rect, values);
  }
  if (values.showsDimmingVeil()) {
    // The veil uses what lies beneath it as its backdrop, so the painter is ended first and the
    // layer is copied deeply. Painting into the layer then cannot alter the picture being sampled.
    lp.end();
    const QImage backdrop = layer.copy();
    beginLayerPainter(lp, layer, rect);
    QImage unscaled = backdrop;
    unscaled.setDevicePixelRatio(1.0);
    // The layer's offset and size are in device pixels, while painting is in canvas points. At a
    // ratio of 2, an offset of 200 and a width of 600 pixels become 100 and 300 points. The ratio
    // of 1 on the backdrop keeps its own coordinates in pixels.
    const QRectF backdropRect(layer.offset().x() / devicePixelRatio, layer.offset().y() / devicePixelRatio,
                              layer.width() / devicePixelRatio, layer.height() / devicePixelRatio);
    drawMaterialVeil(lp, rect, unscaled, backdropRect, kDimmingVeilOpacity);
  }
  if (!values.instruction.isVisible) paintHiddenVeil(lp, rect);
  lp.end();

  if (values.instruction.shape.kind() == LayoutSourceShape::Kind::rectangle) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // Drawn at the layer's own offset rather than at the corner of `rect`, because the two need
    // not coincide; the clip cuts off whatever reaches past the slot.
    painter.drawImage(QPointF(layer.offset().x() / devicePixelRatio, layer.offset().y() / devicePixelRatio), layer);
    painter.restore();
  } else {
    fillThroughOutline(painter, outline, layer, rect);
  }

  if (values.isRaised()) paintOutline(painter, outline);
}

// The pen is centred on the path, so half of its one-point width falls outside the slot. That is
// why this is drawn on the canvas after the content and not into the clipped layer.
void SourceBlockPainter::paintOutline(QPainter& painter, const QPainterPath& outline) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.26f), 1));
  painter.drawPath(outline);
  painter.restore();
}

void SourceBlockPainter::paintPlaceholder(QPainter& painter, const QRectF& rect, const SourceBlockValues& values) {
  const bool second = values.instruction.sourceID == SourceID::source2;
  QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
  gradient.setColorAt(
      0, VornaPalette::withOpacity(second ? VornaPalette::source2() : VornaPalette::source1(), second ? 0.78 : 0.86));
  gradient.setColorAt(1, VornaPalette::withOpacity(second ? VornaPalette::systemMint() : VornaPalette::systemCyan(),
                                                   second ? 0.3 : 0.42));
  painter.fillRect(rect, gradient);

  painter.save();
  painter.setOpacity(kGridOpacity);
  const double z = values.instruction.zoomScale;
  painter.translate(rect.center());
  painter.scale(z, z);
  painter.translate(-rect.center());
  paintGridPattern(painter, rect);
  painter.restore();

  painter.save();
  // Only icon and texts fade for a hidden slot; the gradient and grid keep their strength and are
  // darkened by the hidden veil that `paint` adds afterwards.
  painter.setOpacity(values.instruction.isVisible ? 1.0 : kHiddenContentOpacity);
  paintPlaceholderContent(painter, placeholderContentArea(rect, values.placeholderKeepsClearOf),
                          sourceBlockPlaceholder(values));
  painter.restore();
}

void SourceBlockPainter::paintPlaceholderContent(QPainter& painter, const QRectF& rect,
                                                 const SourceBlockPlaceholder& placeholder) {
  // Sizes follow the shorter side within fixed limits. A 320 x 180 area gives a spacing of 6.3, an
  // icon of 32.4, a title of 22 (23.4 capped) and a detail of 12 (13.5 capped), with 304 points
  // for the text.
  const double W = rect.width();
  const double H = rect.height();
  const double side = std::min(W, H);
  const double spacing = std::max(0.035 * side, 4.0);
  const double iconSize = std::min(std::max(0.18 * side, 10.0), 42.0);
  const double titleSize = std::min(std::max(0.13 * side, 8.0), 22.0);
  const double detailSize = std::min(std::max(0.075 * side, 7.0), 12.0);
  const double textWidth = std::max(0.0, W - 16);

  const FittedText title = fitText(placeholder.title, systemFont(titleSize, TextWeight::semibold), textWidth, 0.75, 1);
  // Below 72 points of height the detail is left out, and the column's height must leave out its
  // spacing too, or icon and title would sit above the centre.
  const bool showsDetail = H >= 72;
  const FittedText detail =
      showsDetail ? fitText(placeholder.detail, systemFont(detailSize, TextWeight::medium), textWidth, 0.7, 1)
                  : FittedText{};
  double height = iconSize + spacing + title.height();
  if (showsDetail) height += spacing + detail.height();
  double y = rect.center().y() - height / 2;

  drawSymbol(painter, QRectF(rect.center().x() - iconSize / 2, y, iconSize, iconSize), placeholder.iconName, Qt::white);
  y += iconSize + spacing;
  painter.setPen(Qt::white);
  drawFittedText(painter, QRectF(rect.left(), y, W, title.height()), Qt::AlignHCenter | Qt::AlignTop, title);
  y += title.height() + spacing;
  if (showsDetail) {
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.72f));
    drawFittedText(painter, QRectF(rect.left(), y, W, detail.height()), Qt::AlignHCenter | Qt::AlignTop, detail);
  }
}

void SourceBlockPainter::paintHiddenVeil(QPainter& painter, const QRectF& rect) {
  painter.fillRect(rect, QColor::fromRgbF(0, 0, 0, kHiddenVeilOpacity));
  const QFont font = textFont(TextStyle::caption, TextWeight::semibold);
  const QFontMetricsF metrics(font);
  const QString label = QStringLiteral("Hidden");
  const double iconSide = metrics.height();
  const double gap = 4;
  const double contentWidth = iconSide + gap + metrics.horizontalAdvance(label);
  // Wraps icon, gap and label with 8 points of padding on each side. With a font height of 14 the
  // capsule is 30 high and its corner radius 15, which makes the ends half circles.
  const QRectF capsule(rect.center().x() - contentWidth / 2 - 8, rect.center().y() - metrics.height() / 2 - 8,
                       contentWidth + 16, metrics.height() + 16);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.36f));
  painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  drawSymbol(painter, QRectF(capsule.left() + 8, capsule.top() + 8, iconSide, iconSide), QStringLiteral("eye.slash"),
             Qt::white);
  painter.setPen(Qt::white);
  painter.setFont(font);
  painter.drawText(QRectF(capsule.left() + 8 + iconSide + gap, capsule.top() + 8, metrics.horizontalAdvance(label) + 1,
                          metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
  painter.restore();
}

}  // namespace vorna
