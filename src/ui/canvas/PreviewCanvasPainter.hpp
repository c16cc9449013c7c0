#pragma once

// Paints the preview canvas's layer stack, back to front:
//  1. base source blocks: every slot of a stacked layout, the full-canvas primary of a popup
//  2. the blur of the pixelated shapes: what layer 1 shows, blurred, in their outlines
//  3. the shapes, in their draw order (pixelated ones draw nothing of their own)
//  4. raised source blocks: the popup source
//  5. the shape editor's selection chrome (the view's ShapeEditorLayer)
//  6. the popup destination ghost
//  7. the range-edit destination ghosts
//  8. the safe-zone guides
//  9. the watermark
// Layers 1 to 4 change only with the inputs and go into one cached canvas-sized image;
// layers 6 to 9 are cheap and drawn over it on every repaint, so a drag that changes only
// the chrome repaints no source. Both slots of a stacked layout lie in the base layer, as
// the export draws them: shapes and their blur lie above both, and only a popup floats
// above the shapes. Shapes are painted by the export's shape painter. The background, the
// countdown blur and the countdown overlay are the view's. Main thread only.

#include <QImage>
#include <optional>
#include <vector>

#include "document/LayoutInstructions.hpp"
#include "ui/canvas/CanvasWatermark.hpp"
#include "ui/canvas/DestinationGhosts.hpp"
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
  // Paints layers 1 to 4 for `layout` (live framing applied) into `layers`, an image of the
  // canvas size in device pixels (its device pixel ratio set), which is cleared first.
  void paintLayers(QImage& layers, const PreviewCanvasInputs& inputs, const LayoutInstructions& layout,
                   const CanvasPlaybackPictures& pictures = {});

  // Paints layers 6 to 9 with `painter` in canvas points.
  void paintUpperLayers(QPainter& painter, const PreviewCanvasInputs& inputs, const LayoutInstructions& layout,
                        const std::optional<LayoutRenderInstruction>& popupGhost,
                        const std::vector<RangeEditDestinationGhostInstruction>& rangeGhosts, double devicePixelRatio);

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
