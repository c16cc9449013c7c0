#pragma once

// Which layout the preview canvas draws: the live composition's, or the timeline's at the
// preview time with its transition when the host asks for it and the timeline has actions;
// then every slot gets the live framing, which never follows the timeline.
//
// The timeline's actions are sorted once per timeline value and kept until the actions
// change. Main thread only, like the canvas that owns it.

#include <vector>

#include "document/Geometry.hpp"
#include "document/LayoutInstructions.hpp"
#include "document/SortedTimelineActions.hpp"
#include "document/TimelineAction.hpp"
#include "ui/canvas/PreviewCanvasInputs.hpp"

namespace vorna {

// The largest 9:16 canvas that fits an offered size; 0 x 0 for an empty or invalid offer.
Size fittedCanvasSize(Size offered);

// `layout` with every instruction's framing replaced by the live composition's framing of
// its slot; everything else unchanged.
LayoutInstructions applyingLiveFraming(LayoutInstructions layout, const CompositionState& composition);

class CanvasLayoutResolver {
 public:
  // The layout to draw, before the live framing: the timeline's when all of
  // `usesTimelineResolvedLayout`, a timeline, a preview time and at least one action are
  // there, else the live composition's.
  LayoutInstructions layoutBeforeFraming(const PreviewCanvasInputs& inputs, Size canvasSize);

  // The layout to draw with the live framing applied.
  LayoutInstructions layoutInstructions(const PreviewCanvasInputs& inputs, Size canvasSize);

  // `actions` sorted for evaluation, kept until a different list is asked for.
  const SortedTimelineActions& sorted(const std::vector<TimelineAction>& actions);

 private:
  std::vector<TimelineAction> sortedFrom_;
  SortedTimelineActions sorted_;
};

}  // namespace vorna
