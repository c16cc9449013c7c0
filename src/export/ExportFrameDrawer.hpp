#pragma once

#include <QImage>
#include <QRegion>
#include <vector>

#include "document/Geometry.hpp"
#include "document/LayoutRenderInstruction.hpp"
#include "document/ShapeClip.hpp"
#include "document/SourceFramingGeometry.hpp"
#include "document/WatermarkSettings.hpp"
#include "export/ExportFrameContent.hpp"

class QPainter;

namespace vorna {

// Paints complete export frames in canvas coordinates (origin top left, y down): the dark
// background, the lower source layer, the timeline's shapes, the upper source layer and the
// watermark. Sources are placed by SourceFramingGeometry, the rule the preview uses.
//
// Made once per render; `draw` is const and may run on any thread, and on several threads
// at once for different canvases.
class ExportFrameDrawer {
 public:
  // `watermark` may be null (then none is drawn); it is drawn only when `watermarkSettings`
  // say it is visible. `timelineDuration` decides which shapes show near the end.
  ExportFrameDrawer(Size canvasSize, std::vector<ShapeClip> shapes, double timelineDuration,
                    const WatermarkSettings& watermarkSettings, const QImage& watermark);

  // Paints the frame into `canvas`, an ARGB32_Premultiplied image of the canvas size; every
  // pixel ends opaque. Throws ExportRendererError::couldNotCreateContext when the canvas
  // cannot be painted on.
  void draw(QImage& canvas, const ExportFrameContent& content) const;

 private:
  // The canvas pixels that the lower layer's opaque pictures replace whole, before anything
  // reads them: the background need not be painted there.
  QRegion coveredByLowerLayer(const ExportFrameContent& content) const;
  void drawLayer(QPainter& painter, QImage& canvas, const std::vector<LayoutRenderInstruction>& layer,
                 const ExportFrameContent& content) const;
  void drawSource(QPainter& painter, QImage& canvas, const LayoutRenderInstruction& instruction,
                  const ExportSourceFrame& picture) const;
  void drawShapes(QPainter& painter, const QImage& canvas, double t) const;
  void drawWatermark(QPainter& painter) const;

  Size canvasSize_;
  std::vector<ShapeClip> shapes_;  // in painting order (creation order, stable)
  double timelineDuration_;
  // Prepared once: the watermark at its drawn size and its blurred shadow, with the
  // rectangles they are drawn into.
  QImage watermark_;
  QRectF watermarkRect_;
  QImage watermarkShadow_;
  QRectF watermarkShadowRect_;
};

// The image a slot is painted on, where the caller knows it: the painter paints on `image`
// and clips to `clip` (device pixels) and to nothing else.
struct ExportSlotCanvas {
  QImage* image = nullptr;
  QRect clip;
};

// Paints one slot's picture as every export frame shows it: for a fitted picture the
// blurred, enlarged and dimmed backdrop anchored like the picture, then the picture in
// `geometry.contentRect`. `slot` is in the painter's coordinates; the caller clips to the
// slot's outline. The preview canvas draws its live frames with this too. Given `canvas`,
// the backdrop is painted by our own pass wherever that pass gives QPainter's bytes.
void drawExportSlotContent(QPainter& painter, const Rect& slot, const SourceFramingGeometry& geometry,
                           const SourceFraming& framing, const QImage& image, const ExportSlotCanvas& canvas = {});

}  // namespace vorna
