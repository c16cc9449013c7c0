#pragma once

// Paints the preview canvas's layer stack, back to front, into one canvas-sized image:
//  1. base source blocks: every slot of a stacked layout, the full-canvas primary of a popup
//  2.-3. the shapes' blur and shapes (drawn by the shape overlays, not here)
//  4. raised source blocks: the popup source
//  5.-7. shape editor and destination ghosts (drawn by their overlays, not here)
//  8. the safe-zone guides
//  9. the watermark
// Both slots of a stacked layout lie in the base layer, as the export draws them: shapes
// lie above both, and only a popup floats above the shapes. The background, the countdown
// blur and the countdown overlay are the view's. Main thread only.

#include <QImage>

#include "document/LayoutInstructions.hpp"
#include "ui/canvas/CanvasWatermark.hpp"
#include "ui/canvas/PreviewCanvasInputs.hpp"
#include "ui/canvas/SourceBlockPainter.hpp"
#include "ui/style/DropShadowCache.hpp"

class QPainter;

namespace vorna {

// Whether an instruction lies in the raised layer: the popup source of a popup layout (the
// only instruction above zIndex 0 whose outline is not a plain rectangle).
bool isRaisedLayerInstruction(const LayoutRenderInstruction& instruction);

// The playback videos' pictures on show, per slot; null: none.
struct CanvasPlaybackPictures {
  const ExportSourceFrame* source1 = nullptr;
  const ExportSourceFrame* source2 = nullptr;

  const ExportSourceFrame* of(SourceID slot) const { return slot == SourceID::source2 ? source2 : source1; }
};

// The values one block is painted from: the slot's definition, media and state.
SourceBlockValues sourceBlockValues(const PreviewCanvasInputs& inputs, const LayoutRenderInstruction& instruction,
                                    double canvasHeight, const CanvasPlaybackPictures& pictures = {});

class PreviewCanvasPainter {
 public:
  // Paints the layers for `layout` (live framing applied) into `layers`, an image of the
  // canvas size in device pixels (its device pixel ratio set), which is cleared first.
  void paintLayers(QImage& layers, const PreviewCanvasInputs& inputs, const LayoutInstructions& layout,
                   const CanvasPlaybackPictures& pictures = {});

  // The canvas background with its shadow, in `rect` of the widget.
  void paintBackground(QPainter& painter, const QRectF& rect, double devicePixelRatio);

  CanvasWatermark& watermark() { return watermark_; }
  DropShadowCache& shadows() { return shadows_; }
  SourceBlockPainter& blocks() { return blocks_; }

 private:
  void paintWatermark(QPainter& painter, const WatermarkSettings& settings, Size canvasSize, double devicePixelRatio);

  SourceBlockPainter blocks_;
  CanvasWatermark watermark_;
  DropShadowCache shadows_;
};

}  // namespace vorna
