#pragma once

// The one place where a composition becomes geometry on a canvas of a given size. The
// preview, the export, the control center and the window staging all lay out through here,
// so that what the creator sees is what the export writes. Coordinates are canvas points,
// origin top left, y growing downwards. Frames are never rounded. Pure functions on values.

#include <vector>

#include "document/CompositionState.hpp"
#include "document/Geometry.hpp"
#include "document/LayoutRenderInstruction.hpp"
#include "document/PopupState.hpp"
#include "document/WatermarkSettings.hpp"

namespace vorna {

struct LayoutInstructions {
  Size canvasSize;
  std::vector<LayoutRenderInstruction> sources;  // ascending zIndex
  Rect safeZoneFrame;

  LayoutInstructions() = default;
  LayoutInstructions(Size canvasSize, std::vector<LayoutRenderInstruction> sources, Rect safeZoneFrame)
      : canvasSize(canvasSize), sources(std::move(sources)), safeZoneFrame(safeZoneFrame) {}

  // The layout of `composition` on a canvas of `canvasSize`: the popup layout when it has a
  // popup, the stacked layout otherwise, stably sorted by zIndex, with the safe zone.
  LayoutInstructions(const CompositionState& composition, Size canvasSize);

  // The split layout, slot by slot from the top: the slot on top (source1, or source2 when
  // inverted) takes source1Percent of the height and the other slot source2Percent. A slot
  // at zero gets no instruction; zIndex is the slot's index either way. The percents are
  // used as they are, so slots that do not add up to 100 do not fill the canvas exactly.
  static std::vector<LayoutRenderInstruction> stackedInstructions(const CompositionState& composition,
                                                                  const Rect& canvasRect);

  // The popup layout: the primary source over the whole canvas at zIndex 0, the popup
  // source in the popup frame at zIndex 1. Split and inversion are ignored.
  static std::vector<LayoutRenderInstruction> popupInstructions(const PopupState& popup,
                                                                const CompositionState& composition,
                                                                const Rect& canvasRect);

  static Rect popupFrame(PopupPosition position, PopupSize size, PopupShape shape, const Rect& canvasRect);

  // The watermark's rectangle: `sizePercent` of the canvas width but at most half of it,
  // at most 0.15 of the canvas height tall, `imageAspectRatio` (width / height, floored at
  // 0.01) kept, inset by 0.055 of the canvas width from the edges it is placed at.
  static Rect watermarkFrame(WatermarkPlacement placement, double sizePercent, Size canvasSize,
                             double imageAspectRatio);

  // Blends two instruction lists during a transition: one output per instruction of `to`,
  // whose frame and zoomScale run linearly by `progress` from the first instruction of
  // `from` with the same source (or which is taken unchanged when there is none); every
  // other field is the target's. Sorted stably by zIndex.
  static std::vector<LayoutRenderInstruction> interpolated(const std::vector<LayoutRenderInstruction>& from,
                                                           const std::vector<LayoutRenderInstruction>& to,
                                                           double progress);

  // The same for whole layouts; the canvas size and safe zone are the target's.
  static LayoutInstructions interpolated(const LayoutInstructions& from, const LayoutInstructions& to, double progress);

  friend bool operator==(const LayoutInstructions&, const LayoutInstructions&) = default;
};

}  // namespace vorna
