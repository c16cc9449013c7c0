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

// The blurred backdrops made for one frame's fitted pictures, kept while that frame is drawn a
// band at a time: each is made once however many bands it shows in.
class ExportBackdropBlurs {
 public:
  // `blurredForOutput(image, size, sigma)`, made on the first call for that picture and size.
  const QImage& blurred(const QImage& image, QSize size, double sigma);
  void clear() { made_.clear(); }

 private:
  struct Made {
    qint64 image;
    QSize size;
    double sigma;
    QImage blurred;
  };
  std::vector<Made> made_;
};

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

  // Whether the frame can be drawn a band of rows at a time (`drawBand`): all of it but shapes
  // that blur what lies beneath them, which need the whole canvas drawn before them.
  bool drawsInBands(const ExportFrameContent& content) const;
  // Paints canvas rows `top` to `top + band.height()` of the frame into `band`, an
  // ARGB32_Premultiplied image of the canvas's width: the pixels `draw` gives those rows. Only
  // for frames `drawsInBands` takes. `blurs` keeps the backdrops made for the frame's pictures
  // from one band to the next (cleared by the caller between frames).
  void drawBand(QImage& band, int top, const ExportFrameContent& content, ExportBackdropBlurs& blurs) const;
  // Makes in `blurs` the backdrops that `drawBand` makes for the frame's pictures: most of the
  // cost of drawing a frame, and a part that needs none of its rows. The bands then only paint.
  void prepareBands(const ExportFrameContent& content, ExportBackdropBlurs& blurs) const;

 private:
  // Paints the rows of the frame that `target` holds, from canvas row `top` on.
  void paint(QImage& target, int top, const ExportFrameContent& content, ExportBackdropBlurs* blurs) const;
  // The canvas pixels that the lower layer's opaque pictures replace whole, before anything
  // reads them: the background need not be painted there.
  QRegion coveredByLowerLayer(const ExportFrameContent& content) const;
  void drawLayer(QPainter& painter, QImage& canvas, const std::vector<LayoutRenderInstruction>& layer,
                 const ExportFrameContent& content, ExportBackdropBlurs* blurs) const;
  void drawSource(QPainter& painter, QImage& canvas, const LayoutRenderInstruction& instruction,
                  const ExportSourceFrame& picture, ExportBackdropBlurs* blurs) const;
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
  // Where the frame keeps its backdrops while drawn in bands; none: made for each call.
  ExportBackdropBlurs* blurs = nullptr;
};

// Paints one slot's picture as every export frame shows it: for a fitted picture the
// blurred, enlarged and dimmed backdrop anchored like the picture, then the picture in
// `geometry.contentRect`. `slot` is in the painter's coordinates; the caller clips to the
// slot's outline. The preview canvas draws its live frames with this too. Given `canvas`,
// the backdrop is painted by our own pass wherever that pass gives QPainter's bytes.
void drawExportSlotContent(QPainter& painter, const Rect& slot, const SourceFramingGeometry& geometry,
                           const SourceFraming& framing, const QImage& image, const ExportSlotCanvas& canvas = {});

}  // namespace vorna
