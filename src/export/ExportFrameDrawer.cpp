#include "export/ExportFrameDrawer.hpp"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "document/LayoutInstructions.hpp"
#include "document/SourceFramingGeometry.hpp"
#include "export/BackdropPass.hpp"
#include "export/ExportBlur.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ShapePainting.hpp"

namespace vorna {

namespace {

constexpr double kBackgroundGrey = 0.03;
constexpr double kFillEnlargement = 1.04;
constexpr double kFillBlurSigma = 18;
constexpr double kFillOpacity = 0.52;
constexpr double kFillDarkening = 0.18;
constexpr double kWatermarkShadowOffset = 5;  // downwards
constexpr double kWatermarkShadowSigma = 5;   // a shadow blur of 10
constexpr double kWatermarkShadowAlpha = 0.36;

QRectF toQ(const Rect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The pixel size of a fitted picture's blurred backdrop: its enlarged covering size, rounded up.
QSize backdropPixels(const SourceFramingGeometry& geometry) {
  return {static_cast<int>(std::ceil(geometry.coveringSize.width * kFillEnlargement)),
          static_cast<int>(std::ceil(geometry.coveringSize.height * kFillEnlargement))};
}

// Draws `image` into `target`; a picture already at the target's size is placed on whole
// pixels without resampling.
void drawPicture(QPainter& painter, const QRectF& target, const QImage& image) {
  if (std::abs(image.width() - target.width()) < 1 && std::abs(image.height() - target.height()) < 1) {
    painter.drawImage(QPointF(std::round(target.x()), std::round(target.y())), image);
  } else {
    painter.drawImage(target, image);
  }
}

// The pixels inside `target` by at least a pixel.
QRect innerPixels(const QRectF& target) {
  const int left = static_cast<int>(std::ceil(target.left())) + 1;
  const int top = static_cast<int>(std::ceil(target.top())) + 1;
  const int right = static_cast<int>(std::floor(target.right())) - 1;  // exclusive
  const int bottom = static_cast<int>(std::floor(target.bottom())) - 1;
  if (right <= left || bottom <= top) return {};
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The device pixels that drawing the opaque `image` into `target` replaces whole: those
// inside the target by at least a pixel. Empty when the picture may let anything show
// through (an alpha channel, a translucent or blending painter) or when the painter's
// transform moves by other than whole pixels, so that logical and device pixels differ.
QRect wholeCoverage(const QPainter& painter, const QRectF& target, const QImage& image) {
  const QTransform& transform = painter.worldTransform();
  if (image.hasAlphaChannel() || painter.opacity() < 1 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver || transform.type() > QTransform::TxTranslate ||
      transform.dx() != std::round(transform.dx()) || transform.dy() != std::round(transform.dy()))
    return {};
  return innerPixels(target);
}

// The parts of `area` outside `hole`: the rows above and below it, the columns beside it.
std::vector<QRect> bandsAround(const QRect& area, const QRect& hole) {
  std::vector<QRect> bands;
  const auto add = [&bands, &area](QRect band) {
    band = band.intersected(area);
    if (!band.isEmpty()) bands.push_back(band);
  };
  add(QRect(QPoint(area.left(), area.top()), QPoint(area.right(), hole.top() - 1)));
  add(QRect(QPoint(area.left(), hole.bottom() + 1), QPoint(area.right(), area.bottom())));
  add(QRect(QPoint(area.left(), hole.top()), QPoint(hole.left() - 1, hole.bottom())));
  add(QRect(QPoint(hole.right() + 1, hole.top()), QPoint(area.right(), hole.bottom())));
  return bands;
}

}  // namespace

const QImage& ExportBackdropBlurs::blurred(const QImage& image, QSize size, double sigma) {
  for (const Made& made : made_)
    if (made.image == image.cacheKey() && made.size == size && made.sigma == sigma) return made.blurred;
  made_.push_back(Made{image.cacheKey(), size, sigma, blurredForOutput(image, size, sigma)});
  return made_.back().blurred;
}

void drawExportSlotContent(QPainter& painter, const Rect& slot, const SourceFramingGeometry& geometry,
                           const SourceFraming& framing, const QImage& image, const ExportSlotCanvas& canvas) {
  if (geometry.mode == SourceFitMode::fit) {
    const Size fill{geometry.coveringSize.width * kFillEnlargement, geometry.coveringSize.height * kFillEnlargement};
    const Point origin = anchoredOrigin(framing.anchor, slot.size, fill);
    const QRectF fillRect(slot.x() + origin.x, slot.y() + origin.y, fill.width, fill.height);
    const QSize fillPixels = backdropPixels(geometry);
    const BackdropLayers layers{canvas.blurs != nullptr ? canvas.blurs->blurred(image, fillPixels, kFillBlurSigma)
                                                        : blurredForOutput(image, fillPixels, kFillBlurSigma),
                                fillRect, kFillOpacity, QColor::fromRgbF(0, 0, 0, kFillDarkening),
                                !image.hasAlphaChannel()};
    const auto drawFill = [&] {
      painter.setOpacity(layers.opacity);
      painter.drawImage(fillRect, layers.blurred.isNull() ? image : layers.blurred);
      painter.setOpacity(1);
      painter.fillRect(toQ(slot), layers.darkening);
    };
    // Our own pass where it gives the same bytes (its area in device pixels, as the painter
    // clips it), else QPainter. The darkening covers the slot's pixels as QPainter rounds
    // them: the pass darkens all of its area, so the slot must lie on whole pixels.
    const QRectF slotOnDevice = painter.worldTransform().mapRect(toQ(slot));
    const bool ownPass =
        canvas.image != nullptr && !layers.blurred.isNull() && QRectF(slotOnDevice.toAlignedRect()) == slotOnDevice;
    const auto drawFillWithin = [&](const QRect& band) {
      if (ownPass && paintBackdropPass(*canvas.image, painter.worldTransform().mapRect(band).intersected(canvas.clip),
                                       painter.worldTransform(), layers))
        return;
      painter.save();
      painter.setClipRect(band, Qt::IntersectClip);
      drawFill();
      painter.restore();
    };
    // The enlarged fill costs most of a frame's drawing: it is drawn only around the part of
    // the slot that the picture covers whole.
    const QRect covered = wholeCoverage(painter, toQ(geometry.contentRect), image);
    if (covered.isEmpty()) {
      drawFillWithin(toQ(slot).toAlignedRect());
    } else {
      for (const QRect& band : bandsAround(toQ(slot).toAlignedRect(), covered)) drawFillWithin(band);
    }
  }
  drawPicture(painter, toQ(geometry.contentRect), image);
}

ExportFrameDrawer::ExportFrameDrawer(Size canvasSize, std::vector<ShapeClip> shapes, double timelineDuration,
                                     const WatermarkSettings& watermarkSettings, const QImage& watermark)
    : canvasSize_(canvasSize), shapes_(std::move(shapes)), timelineDuration_(timelineDuration) {
  std::stable_sort(shapes_.begin(), shapes_.end(),
                   [](const ShapeClip& a, const ShapeClip& b) { return a.creationOrder < b.creationOrder; });

  if (!watermarkSettings.isVisible || watermark.isNull()) return;
  const double aspect = static_cast<double>(watermark.width()) / std::max(1, watermark.height());
  const Rect frame = LayoutInstructions::watermarkFrame(watermarkSettings.placement, watermarkSettings.sizePercent,
                                                        canvasSize, aspect);
  watermarkRect_ = toQ(frame);
  const QSize pixels(std::max(1, static_cast<int>(std::ceil(frame.width()))),
                     std::max(1, static_cast<int>(std::ceil(frame.height()))));
  watermark_ = watermark.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);

  // The shadow: the mark's outline in translucent black, blurred, with room for the blur.
  const int pad = static_cast<int>(std::ceil(3 * kWatermarkShadowSigma));
  watermarkShadow_ = QImage(pixels + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
  watermarkShadow_.fill(Qt::transparent);
  {
    QPainter p(&watermarkShadow_);
    p.drawImage(QPoint(pad, pad), watermark_);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(watermarkShadow_.rect(), QColor::fromRgbF(0, 0, 0, kWatermarkShadowAlpha));
  }
  gaussianBlurInPlace(watermarkShadow_, kWatermarkShadowSigma);
  const double sx = frame.width() / pixels.width();
  const double sy = frame.height() / pixels.height();
  watermarkShadowRect_ = QRectF(frame.x() - pad * sx, frame.y() + kWatermarkShadowOffset - pad * sy,
                                watermarkShadow_.width() * sx, watermarkShadow_.height() * sy);
}

void ExportFrameDrawer::draw(QImage& canvas, const ExportFrameContent& content) const {
  paint(canvas, 0, content, nullptr);
}

bool ExportFrameDrawer::drawsInBands(const ExportFrameContent& content) const {
  return std::none_of(shapes_.begin(), shapes_.end(), [&](const ShapeClip& shape) {
    return shape.style == ShapeStyle::pixelated && shape.isVisible(content.time, timelineDuration_);
  });
}

void ExportFrameDrawer::drawBand(QImage& band, int top, const ExportFrameContent& content,
                                 ExportBackdropBlurs& blurs) const {
  paint(band, top, content, &blurs);
}

void ExportFrameDrawer::prepareBands(const ExportFrameContent& content, ExportBackdropBlurs& blurs) const {
  const QRect canvas(0, 0, static_cast<int>(std::ceil(canvasSize_.width)),
                     static_cast<int>(std::ceil(canvasSize_.height)));
  for (const std::vector<LayoutRenderInstruction>* layer : {&content.lowerLayer, &content.upperLayer}) {
    for (const LayoutRenderInstruction& instruction : *layer) {
      if (!instruction.isVisible) continue;
      const auto picture = content.pictures.find(instruction.sourceID);
      if (picture == content.pictures.end()) continue;
      // The slots `drawSource` paints in some band.
      const Rect slot = instruction.frame.standardized();
      if (slot.width() <= 0 || slot.height() <= 0 || toQ(slot).toAlignedRect().intersected(canvas).isEmpty()) continue;
      const SourceFramingGeometry geometry = SourceFramingGeometry::compute(slot, picture->second.sourceAspectRatio,
                                                                            instruction.framing, instruction.zoomScale);
      if (geometry.mode == SourceFitMode::fit)
        blurs.blurred(picture->second.image, backdropPixels(geometry), kFillBlurSigma);
    }
  }
}

void ExportFrameDrawer::paint(QImage& target, int top, const ExportFrameContent& content,
                              ExportBackdropBlurs* blurs) const {
  if (target.isNull()) throw ExportRendererError(ExportRendererError::couldNotCreateContext);
  QPainter painter;
  if (!painter.begin(&target)) throw ExportRendererError(ExportRendererError::couldNotCreateContext);
  // Canvas coordinates on the rows the target holds: a whole-pixel move, which every part of
  // the drawing paints exactly as it would at the canvas's own origin.
  painter.translate(0, -top);
  const QRect rows(0, top, target.width(), target.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // The background where the lower layer's opaque pictures will not replace every pixel
  // before anything reads them (what the translucent backdrops and shapes lie on).
  const QRegion background = QRegion(rows) - coveredByLowerLayer(content);
  for (const QRect& part : background)
    painter.fillRect(part, QColor::fromRgbF(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey));
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

  drawLayer(painter, target, content.lowerLayer, content, blurs);
  drawShapes(painter, target, content.time);
  drawLayer(painter, target, content.upperLayer, content, blurs);
  drawWatermark(painter);
  painter.end();
}

QRegion ExportFrameDrawer::coveredByLowerLayer(const ExportFrameContent& content) const {
  QRegion covered;
  for (const LayoutRenderInstruction& instruction : content.lowerLayer) {
    if (!instruction.isVisible || instruction.shape.kind() != LayoutSourceShape::Kind::rectangle) continue;
    const auto picture = content.pictures.find(instruction.sourceID);
    if (picture == content.pictures.end() || picture->second.image.hasAlphaChannel()) continue;
    const Rect slot = instruction.frame.standardized();
    if (slot.width() <= 0 || slot.height() <= 0) continue;
    const SourceFramingGeometry geometry = SourceFramingGeometry::compute(slot, picture->second.sourceAspectRatio,
                                                                          instruction.framing, instruction.zoomScale);
    // Within the slot's clip: its pixels whole.
    const QRectF clip = toQ(slot);
    const QRect slotPixels(
        QPoint(static_cast<int>(std::ceil(clip.left())), static_cast<int>(std::ceil(clip.top()))),
        QPoint(static_cast<int>(std::floor(clip.right())) - 1, static_cast<int>(std::floor(clip.bottom())) - 1));
    covered += innerPixels(toQ(geometry.contentRect)).intersected(slotPixels);
  }
  return covered;
}

void ExportFrameDrawer::drawLayer(QPainter& painter, QImage& canvas, const std::vector<LayoutRenderInstruction>& layer,
                                  const ExportFrameContent& content, ExportBackdropBlurs* blurs) const {
  for (const LayoutRenderInstruction& instruction : layer) {
    if (!instruction.isVisible) continue;
    const auto picture = content.pictures.find(instruction.sourceID);
    if (picture == content.pictures.end()) continue;
    drawSource(painter, canvas, instruction, picture->second, blurs);
  }
}

void ExportFrameDrawer::drawSource(QPainter& painter, QImage& canvas, const LayoutRenderInstruction& instruction,
                                   const ExportSourceFrame& picture, ExportBackdropBlurs* blurs) const {
  const Rect slot = instruction.frame.standardized();
  if (slot.width() <= 0 || slot.height() <= 0) return;
  // Everything a slot paints lies within its outline: a slot outside the rows being painted
  // paints nothing there.
  const QRect rows = painter.worldTransform().inverted().mapRect(canvas.rect());
  const QRect bounds = toQ(slot).toAlignedRect().intersected(rows);
  if (bounds.isEmpty()) return;
  const SourceFramingGeometry geometry =
      SourceFramingGeometry::compute(slot, picture.sourceAspectRatio, instruction.framing, instruction.zoomScale);

  if (instruction.shape.kind() == LayoutSourceShape::Kind::rectangle) {
    painter.save();
    painter.setClipRect(toQ(slot));
    drawExportSlotContent(painter, slot, geometry, instruction.framing, picture.image,
                          ExportSlotCanvas{&canvas, painter.worldTransform().mapRect(bounds), blurs});
    painter.restore();
    return;
  }

  // Clip paths are not antialiased: the content goes into a layer, which then fills the
  // slot's outline as a texture with antialiased edges. The layer holds only the rows painted.
  QImage layer(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) return;
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(-bounds.topLeft());
    drawExportSlotContent(p, slot, geometry, instruction.framing, picture.image,
                          ExportSlotCanvas{&layer, layer.rect(), blurs});
  }
  QPainterPath outline;
  if (instruction.shape.kind() == LayoutSourceShape::Kind::circle) {
    outline.addEllipse(toQ(slot));
  } else {
    const double radius = std::min(slot.width(), slot.height()) * instruction.shape.cornerRadiusRatio();
    outline.addRoundedRect(toQ(slot), radius, radius);
  }
  QBrush texture(layer);
  texture.setTransform(QTransform::fromTranslate(bounds.x(), bounds.y()));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(texture);
  painter.drawPath(outline);
  painter.restore();
}

void ExportFrameDrawer::drawShapes(QPainter& painter, const QImage& canvas, double t) const {
  std::vector<const ShapeClip*> visible;
  for (const ShapeClip& shape : shapes_)
    if (shape.isVisible(t, timelineDuration_)) visible.push_back(&shape);
  // What lies beneath them so far (background and lower layer) is what pixelated shapes blur.
  paintShapes(painter, canvas, visible, canvasSize_);
}

void ExportFrameDrawer::drawWatermark(QPainter& painter) const {
  if (watermark_.isNull()) return;
  painter.drawImage(watermarkShadowRect_, watermarkShadow_);
  painter.drawImage(watermarkRect_, watermark_);
}

}  // namespace vorna
