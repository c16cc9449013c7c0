/*
 * Paints the canvas in separate passes: the background with its shadow, an image holding the
 * source blocks and shapes, and the overlays that go above that image. The passes share one
 * watermark cache and one shadow cache. Only the layer pass loads the watermark from its path,
 * while the overlay pass just reads it, so the layers must be painted first with the same inputs.
 */
#include "ui/canvas/PreviewCanvasPainter.hpp"

#include <QPainter>
#include <cmath>

#include "export/ShapePainting.hpp"
#include "ui/canvas/CanvasGuides.hpp"
#include "ui/canvas/DestinationGhostPainter.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

const DropShadow kCanvasShadow{QColor::fromRgbF(0, 0, 0, 0.35f), 28, QPointF(0, 18)};
const DropShadow kWatermarkShadow{QColor::fromRgbF(0, 0, 0, 0.36f), 10, QPointF(0, 5)};

QRectF toQ(const Rect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

// Rectangles count as base blocks whatever their zIndex: at zIndex 1 a rectangle is painted below
// the shapes, and a block of any other kind above them.
bool isRaisedLayerInstruction(const LayoutRenderInstruction& instruction) {
  return instruction.zIndex > 0 && instruction.shape.kind() != LayoutSourceShape::Kind::rectangle;
}

// The result points into the inputs instead of copying from them, so the inputs must outlive it;
// do not pass a temporary.
SourceBlockValues sourceBlockValues(const PreviewCanvasInputs& inputs, const LayoutRenderInstruction& instruction,
                                    double canvasHeight, const CanvasPlaybackPictures& pictures) {
  const SourceID slot = instruction.sourceID;
  SourceBlockValues values;
  values.instruction = instruction;
  values.source = &inputs.source(slot);
  values.playbackClip = inputs.playbackClip(slot) ? &*inputs.playbackClip(slot) : nullptr;
  // A decoded picture counts only while the slot has a clip; one left over from an earlier clip is
  // ignored.
  values.playbackPicture = values.playbackClip != nullptr ? pictures.of(slot) : nullptr;
  const auto& frame = inputs.previewFrame(slot);
  // A frame whose image is null is treated as no frame at all.
  values.previewFrame = frame && !frame->image.isNull() ? &*frame : nullptr;
  values.isPlaybackPlaying = inputs.isPlaybackPlaying;
  values.isUnavailable = inputs.isUnavailable(slot);
  values.canvasHeight = canvasHeight;
  return values;
}

void PreviewCanvasPainter::paintLayers(QImage& layers, const PreviewCanvasInputs& inputs,
                                       const LayoutInstructions& layout, const CanvasPlaybackPictures& pictures) {
  layers.fill(Qt::transparent);
  const double ratio = layers.devicePixelRatio();
  const Size canvas = layout.canvasSize;
  QPainter painter(&layers);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Qt scales a painter on an image by the image's device pixel ratio, so coordinates here are
  // points: a 400 point wide canvas at ratio 2 covers 800 pixels.
  painter.setClipRect(QRectF(0, 0, canvas.width, canvas.height));

  // A placeholder's texts stay clear of the watermark drawn over it.
  std::optional<QRectF> watermark;
  if (inputs.watermarkSettings.isVisible) {
    // Must come before aspectRatio() is read, as the frame's proportions depend on the loaded
    // image. It also readies the image that paintWatermark() draws later.
    watermark_.update(inputs.customWatermarkURL);
    watermark = toQ(LayoutInstructions::watermarkFrame(
        inputs.watermarkSettings.placement, inputs.watermarkSettings.sizePercent, canvas, watermark_.aspectRatio()));
  }
  for (bool raised : {false, true}) {
    for (const LayoutRenderInstruction& instruction : layout.sources) {
      // zIndex only chooses the pass; within a pass, blocks are painted in the order of
      // layout.sources, later ones on top.
      if (isRaisedLayerInstruction(instruction) != raised) continue;
      SourceBlockValues values = sourceBlockValues(inputs, instruction, canvas.height, pictures);
      values.placeholderKeepsClearOf = watermark;
      blocks_.paint(painter, values, ratio);
    }
    // Shapes go between the two passes, so raised blocks cover them and are not blurred by them.
    if (!raised) {
      // The pixelated shapes blur what the base blocks have painted so far.
      const std::vector<ShapeClip> ordered = shapeDrawOrder(inputs.shapeClips);
      // The pointers refer to elements of ordered, which must stay alive and unchanged until
      // paintShapes() returns.
      std::vector<const ShapeClip*> shapes;
      shapes.reserve(ordered.size());
      for (const ShapeClip& shape : ordered) shapes.push_back(&shape);
      paintShapes(painter, layers, shapes, canvas);
    }
  }
}

void PreviewCanvasPainter::paintUpperLayers(QPainter& painter, const PreviewCanvasInputs& inputs,
                                            const LayoutInstructions& layout,
                                            const std::optional<LayoutRenderInstruction>& popupGhost,
                                            const std::vector<RangeEditDestinationGhostInstruction>& rangeGhosts,
                                            double devicePixelRatio) {
  // The order here is the stacking order: ghosts lowest, then the guides, with the watermark on
  // top.
  if (popupGhost) paintPopupDestinationGhost(painter, *popupGhost, shadows_, devicePixelRatio);
  for (const RangeEditDestinationGhostInstruction& ghost : rangeGhosts)
    paintRangeEditDestinationGhost(painter, ghost, shadows_, devicePixelRatio);
  if (inputs.showsSafeZones) paintSafeZoneGuides(painter, toQ(layout.safeZoneFrame));
  if (inputs.watermarkSettings.isVisible)
    paintWatermark(painter, inputs.watermarkSettings, layout.canvasSize, devicePixelRatio);
}

void PreviewCanvasPainter::paintWatermark(QPainter& painter, const WatermarkSettings& settings, Size canvasSize,
                                          double devicePixelRatio) {
  const Rect frame = LayoutInstructions::watermarkFrame(settings.placement, settings.sizePercent, canvasSize,
                                                        watermark_.aspectRatio());
  const QImage& source = watermark_.image();
  // The negated comparisons also reject a NaN size, which a plain <= 0 test would let through.
  if (source.isNull() || !(frame.width() > 0) || !(frame.height() > 0)) return;
  // The image keeps its own aspect ratio, fitted and centred in the frame.
  const QSizeF fitted = QSizeF(source.size()).scaled(QSizeF(frame.width(), frame.height()), Qt::KeepAspectRatio);
  // A 200 x 100 image in a 100 x 100 frame is fitted to 100 x 50 and starts 25 points below the
  // frame's top.
  const QRectF target(frame.midX() - fitted.width() / 2, frame.midY() - fitted.height() / 2, fitted.width(),
                      fitted.height());
  // Rounded up to whole device pixels: 50.3 points at ratio 2 is 100.6, so 101. The lower bound of
  // 1 keeps a tiny watermark from asking for an empty image.
  const QSize pixels(std::max(1, static_cast<int>(std::ceil(target.width() * devicePixelRatio))),
                     std::max(1, static_cast<int>(std::ceil(target.height() * devicePixelRatio))));
  const QImage& image = watermark_.scaled(pixels);
  // The shadow is drawn first so that it lies beneath the image.
  shadows_.drawForImage(painter, image, target, kWatermarkShadow, devicePixelRatio);
  painter.drawImage(target, image);
}

void PreviewCanvasPainter::paintBackground(QPainter& painter, const QRectF& rect, double devicePixelRatio) {
  QPainterPath outline;
  outline.addRect(rect);
  // Drawn before the fill, which then covers whatever part of the shadow falls inside the
  // rectangle.
  shadows_.draw(painter, outline, kCanvasShadow, devicePixelRatio);
  painter.fillRect(rect, VornaPalette::canvasBackground());
}

}  // namespace vorna
