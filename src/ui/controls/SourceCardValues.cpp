/*
 * Derives a source card's split and aspect ratios from the composition and the slot's pictures,
 * keeping no state.
 */
#include "ui/controls/SourceCardValues.hpp"

#include <algorithm>
#include <cmath>

#include "document/LayoutInstructions.hpp"

namespace vorna {

namespace {

SourceID other(SourceID slot) { return slot == SourceID::source1 ? SourceID::source2 : SourceID::source1; }

}  // namespace

SplitValue cardSplit(const CompositionState& composition, SourceID slot) {
  // While inverted, source 1's card reads source 2's percent. splitTarget must swap in the same
  // way, or a choice would change the other card's value.
  return composition.percent(composition.isInverted ? other(slot) : slot);
}

SourceID splitTarget(const CompositionState& composition, SourceID slot) {
  return composition.isInverted ? other(slot) : slot;
}

double cardSourceAspectRatio(const std::optional<QImage>& liveFrame, std::optional<double> clipAspectRatio,
                             std::optional<SourceKind> kind) {
  // The cast keeps the fraction: 1920 x 1080 gives about 1.78, not 1. A null image falls through
  // to the clip's ratio.
  if (liveFrame && !liveFrame->isNull())
    return static_cast<double>(liveFrame->width()) / std::max(1, liveFrame->height());
  if (clipAspectRatio) return *clipAspectRatio;
  if (!kind) return 1.0;
  return *kind == SourceKind::cameraCapture ? 4.0 / 3.0 : 16.0 / 9.0;
}

double cardTargetAspectRatio(const CompositionState& composition, SourceID slot) {
  const LayoutInstructions layout(composition, Size{1080, 1920});
  for (const LayoutRenderInstruction& instruction : layout.sources)
    if (instruction.sourceID == slot)
      return instruction.frame.size.width / std::max(instruction.frame.size.height, 1.0);
  // 1080 / 1920, the canvas's own ratio.
  return 0.5625;
}

}  // namespace vorna
