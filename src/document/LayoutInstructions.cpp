/*
 * Computes where a composition's sources, the safe zone and a watermark lie on a canvas. The
 * constructor picks the popup or the stacked layout, and both build their entries through one
 * helper that takes zoom, framing and visibility from the composition. Margins and sizes are
 * fractions of the canvas, so a composition keeps its proportions on a larger canvas of the same
 * aspect ratio. The watermark is separate: the constructor does not place it, and a caller asks
 * for its frame directly.
 */
#include "document/LayoutInstructions.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vorna {

namespace {

constexpr double kEdgeMarginRatio = 0.055;  // of the canvas width, also used vertically
constexpr double kPopupCornerRadiusRatio = 0.25;
// popupFrame indexes this by the numeric value of PopupSize, so the order here and the order of
// the enumerators must change together.
constexpr std::array<double, 3> kPopupWidthFractions{0.2, 0.3, 0.4};  // small, medium, large
constexpr double kSafeZoneHorizontalInset = 0.08;
constexpr double kSafeZoneVerticalInset = 0.075;
constexpr double kWatermarkMaxWidthRatio = 0.5;
constexpr double kWatermarkMaxHeightRatio = 0.15;
// Keeps the division by the aspect ratio in watermarkFrame away from zero and negative ratios.
constexpr double kMinimumWatermarkAspectRatio = 0.01;

// A hidden source still gets a full instruction, with isVisible false. The scale is derived from
// the level here, so the two agree in a settled layout; interpolation later moves only the scale.
LayoutRenderInstruction instruction(const CompositionState& composition, SourceID source, Rect frame,
                                    LayoutSourceShape shape, double zIndex) {
  LayoutRenderInstruction out;
  out.sourceID = source;
  out.frame = frame;
  out.zoomLevel = composition.zoom(source);
  out.zoomScale = zoomFactor(out.zoomLevel);
  out.framing = composition.framing(source);
  out.isVisible = composition.isVisible(source);
  out.shape = shape;
  out.zIndex = zIndex;
  return out;
}

void sortByZIndex(std::vector<LayoutRenderInstruction>& sources) {
  std::stable_sort(
      sources.begin(), sources.end(),
      [](const LayoutRenderInstruction& a, const LayoutRenderInstruction& b) { return a.zIndex < b.zIndex; });
}

}  // namespace

LayoutInstructions::LayoutInstructions(const CompositionState& composition, Size canvasSize) : canvasSize(canvasSize) {
  const Rect canvasRect(0, 0, canvasSize.width, canvasSize.height);
  sources = composition.popup ? popupInstructions(*composition.popup, composition, canvasRect)
                              : stackedInstructions(composition, canvasRect);
  // Both builders already emit ascending zIndex, so this leaves their order alone; it upholds the
  // order of `sources` should a builder change.
  sortByZIndex(sources);
  // Each inset comes off both sides: a 1000 x 2000 canvas gets a safe zone at (80, 150) measuring
  // 840 x 1700.
  const double insetX = canvasSize.width * kSafeZoneHorizontalInset;
  const double insetY = canvasSize.height * kSafeZoneVerticalInset;
  safeZoneFrame = Rect(insetX, insetY, canvasSize.width - 2 * insetX, canvasSize.height - 2 * insetY);
}

std::vector<LayoutRenderInstruction> LayoutInstructions::stackedInstructions(const CompositionState& composition,
                                                                             const Rect& canvasRect) {
  const std::array<SourceID, 2> order = composition.isInverted ? std::array{SourceID::source2, SourceID::source1}
                                                               : std::array{SourceID::source1, SourceID::source2};
  // The percent belongs to the slot position, not to the source it holds.
  const std::array<SplitValue, 2> percents{composition.source1Percent, composition.source2Percent};

  std::vector<LayoutRenderInstruction> out;
  double y = canvasRect.minY();
  for (std::size_t slot = 0; slot < order.size(); ++slot) {
    // A skipped slot does not advance y, so when the top slot is zero the lower one starts at the
    // top edge of the canvas.
    if (percents[slot] == SplitValue::zero) continue;
    // The canvas height leads the product, so the division by 100 is done in floating point. A raw
    // value of 50 on a height of 1920 gives 960, and the next slot starts at y 960.
    const double height = canvasRect.height() * rawValue(percents[slot]) / 100;
    const Rect frame(canvasRect.minX(), y, canvasRect.width(), height);
    y += height;
    out.push_back(
        instruction(composition, order[slot], frame, LayoutSourceShape::rectangle(), static_cast<double>(slot)));
  }
  return out;
}

std::vector<LayoutRenderInstruction> LayoutInstructions::popupInstructions(const PopupState& popup,
                                                                           const CompositionState& composition,
                                                                           const Rect& canvasRect) {
  const LayoutSourceShape popupShape = popup.shape == PopupShape::circle
                                           ? LayoutSourceShape::circle()
                                           : LayoutSourceShape::roundedRectangle(kPopupCornerRadiusRatio);
  return {
      instruction(composition, popup.primarySource, canvasRect, LayoutSourceShape::rectangle(), 0),
      instruction(composition, popup.popupSource, popupFrame(popup.position, popup.size, popup.shape, canvasRect),
                  popupShape, 1),
  };
}

// On a 1080 x 1920 canvas a medium popup that is not a circle is 324 wide and 182.25 high with a
// margin of 59.4. At the bottom right its origin is therefore (696.6, 1678.35). The centre
// position ignores the margin.
Rect LayoutInstructions::popupFrame(PopupPosition position, PopupSize size, PopupShape shape, const Rect& canvasRect) {
  // `at` throws std::out_of_range for a size beyond the table instead of reading past it.
  const double w = canvasRect.width() * kPopupWidthFractions.at(static_cast<std::size_t>(size));
  const double h = shape == PopupShape::circle ? w : w * 9 / 16;
  const double m = canvasRect.width() * kEdgeMarginRatio;
  switch (position) {
    case PopupPosition::topLeft:
      return {canvasRect.minX() + m, canvasRect.minY() + m, w, h};
    case PopupPosition::topRight:
      return {canvasRect.maxX() - m - w, canvasRect.minY() + m, w, h};
    case PopupPosition::center:
      return {canvasRect.midX() - w / 2, canvasRect.midY() - h / 2, w, h};
    case PopupPosition::bottomLeft:
      return {canvasRect.minX() + m, canvasRect.maxY() - m - h, w, h};
    case PopupPosition::bottomRight:
      return {canvasRect.maxX() - m - w, canvasRect.maxY() - m - h, w, h};
  }
  // Reached only with a value that is none of the enumerators above. Without a default case,
  // compilers that check enum switches can point out a newly added position.
  return {};
}

// The width is settled first, then the height follows from the ratio and may pull the width back.
// On a 1080 x 1920 canvas at 30 percent, a square image starts as 324 x 324, exceeds the height
// limit of 288 and ends as 288 x 288. At the bottom right its origin is (732.6, 1572.6).
Rect LayoutInstructions::watermarkFrame(WatermarkPlacement placement, double sizePercent, Size canvasSize,
                                        double imageAspectRatio) {
  const double W = canvasSize.width;
  const double H = canvasSize.height;
  const double a = imageAspectRatio <= kMinimumWatermarkAspectRatio ? kMinimumWatermarkAspectRatio : imageAspectRatio;
  double w = std::min(W * sizePercent / 100, W * kWatermarkMaxWidthRatio);
  double h = w / a;
  // The width is recomputed from the limited height to keep the ratio. This can only make it
  // smaller, so the limit on the width still holds.
  if (h > kWatermarkMaxHeightRatio * H) {
    h = kWatermarkMaxHeightRatio * H;
    w = kWatermarkMaxHeightRatio * H * a;
  }
  // Taken from the width for both axes, so the gap to the side equals the gap to the top or bottom
  // on any canvas shape.
  const double m = W * kEdgeMarginRatio;
  const double left = m;
  const double centred = (W - w) / 2;
  const double right = W - m - w;
  const double top = m;
  const double bottom = H - m - h;
  switch (placement) {
    case WatermarkPlacement::topLeft:
      return {left, top, w, h};
    case WatermarkPlacement::topCenter:
      return {centred, top, w, h};
    case WatermarkPlacement::topRight:
      return {right, top, w, h};
    case WatermarkPlacement::bottomLeft:
      return {left, bottom, w, h};
    case WatermarkPlacement::bottomCenter:
      return {centred, bottom, w, h};
    case WatermarkPlacement::bottomRight:
      return {right, bottom, w, h};
  }
  return {};
}

}  // namespace vorna
