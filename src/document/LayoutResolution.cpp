// The layout to draw at a time of the timeline: the target layout, blended from the
// settled layout before the running change while its transition lasts.

#include "document/LayoutInstructions.hpp"
#include "document/LayoutTransition.hpp"
#include "document/TimelineProject.hpp"

namespace vorna {

LayoutInstructions LayoutInstructions::resolved(const SortedTimelineActions& sortedActions,
                                                const CompositionState& base, double t, Size canvasSize) {
  LayoutInstructions target(TimelineProject::compositionUpTo(sortedActions, base, t), canvasSize);
  const auto start = TimelineProject::activeTransitionStart(sortedActions, t, kLayoutTransitionDuration);
  if (!start) return target;
  const LayoutInstructions before(TimelineProject::compositionBefore(sortedActions, base, *start), canvasSize);
  return interpolated(before, target, easedTransitionProgress(t - *start));
}

}  // namespace vorna
