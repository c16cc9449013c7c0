/*
 * Chooses the layout the preview canvas draws, then overwrites its framing. layoutInstructions
 * calls layoutBeforeFraming, which evaluates the cached sorted actions at the preview time or lays
 * out the live composition, and passes the result through applyingLiveFraming.
 */
#include "ui/canvas/CanvasLayoutResolver.hpp"

#include <cmath>

#include "document/LayoutTransition.hpp"

namespace vorna {

Size fittedCanvasSize(Size offered) {
  const double W = offered.width;
  const double H = offered.height;
  if (!(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return {0, 0};
  // Offered 1000 x 800, the full height needs a width of 450, which fits; offered 300 x 800, the
  // width decides instead and gives 300 x 533.3.
  const double widthForHeight = H * 9.0 / 16.0;
  if (widthForHeight <= W) return {widthForHeight, H};
  return {W, W * 16.0 / 9.0};
}

LayoutInstructions applyingLiveFraming(LayoutInstructions layout, const CompositionState& composition) {
  for (LayoutRenderInstruction& instruction : layout.sources)
    instruction.framing =
        instruction.sourceID == SourceID::source2 ? composition.source2Framing : composition.source1Framing;
  return layout;
}

const SortedTimelineActions& CanvasLayoutResolver::sorted(const std::vector<TimelineAction>& actions) {
  // The lists are compared by value, so an edited action is noticed too. The returned reference is
  // to the member, so a later call with another list changes what it refers to.
  if (actions != sortedFrom_) {
    sortedFrom_ = actions;
    sorted_ = SortedTimelineActions(actions);
  }
  return sorted_;
}

LayoutInstructions CanvasLayoutResolver::layoutBeforeFraming(const PreviewCanvasInputs& inputs, Size canvasSize) {
  const bool usesTimeline = inputs.usesTimelineResolvedLayout && inputs.timeline && inputs.previewTimestamp &&
                            !inputs.timeline->actions.empty();
  if (!usesTimeline) return LayoutInstructions(inputs.composition, canvasSize);
  const CompositionState& base =
      inputs.timelineFallbackComposition ? *inputs.timelineFallbackComposition : inputs.composition;
  return sorted(inputs.timeline->actions).resolvedLayout(*inputs.previewTimestamp, base, canvasSize);
}

LayoutInstructions CanvasLayoutResolver::layoutInstructions(const PreviewCanvasInputs& inputs, Size canvasSize) {
  return applyingLiveFraming(layoutBeforeFraming(inputs, canvasSize), inputs.composition);
}

}  // namespace vorna
