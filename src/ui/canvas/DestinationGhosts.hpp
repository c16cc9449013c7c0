#pragma once

// Where a source is going, shown on the canvas before it gets there:
// - the popup destination ghost: while the timeline's layout is shown and a transition runs,
//   the place where the raised source (the popup, or the second slot of a stacked layout)
//   settles when the transition ends, as long as it is more than half a point away;
// - the range-edit destination ghosts: for a pending In/Out range edit, one ghost per slot
//   the edit changes, from its placement before the edit to its placement after it.
// Pure functions of the canvas's inputs, computed once per layout; the drawing is
// DestinationGhostPainter's.

#include <optional>
#include <string>
#include <vector>

#include "document/Geometry.hpp"
#include "document/LayoutInstructions.hpp"
#include "document/SortedTimelineActions.hpp"
#include "timeline/TimelineActionLane.hpp"
#include "ui/canvas/PreviewCanvasInputs.hpp"

namespace vorna {

// One range-edit ghost: a slot on the edited lane, before and after the edit.
struct RangeEditDestinationGhostInstruction {
  SourceID sourceID = SourceID::source1;
  TimelineActionLane lane;
  LayoutRenderInstruction beforeInstruction;
  LayoutRenderInstruction targetInstruction;

  // "source1" or "source2", "-", then the lane's id: "source2-zoom-source2".
  std::string id() const;

  friend bool operator==(const RangeEditDestinationGhostInstruction&,
                         const RangeEditDestinationGhostInstruction&) = default;
};

// The dashed connector of a ghost, from where the slot was to where it goes.
struct GhostConnector {
  Point start;
  Point end;
};

// Whether two rectangles differ by more than 0.5 point in their minimum x or y, width or
// height (each taken with its size made non-negative). Exactly 0.5 is no difference.
bool framesDiffer(const Rect& a, const Rect& b);

// Whether a slot changes for a ghost between `before` and `target`: its frame (by
// framesDiffer), zoom level, framing (exactly), visibility, outline, or stacking by more than
// 0.001. The zoom scale is not compared.
bool differsForGhost(const LayoutRenderInstruction& target, const LayoutRenderInstruction& before);

// The settled layout that a running transition leads to: the composition at the preview time
// laid out on `canvasSize`, unblended and without the live framing. None unless the timeline's
// layout is used, a timeline and a preview time are given, and a transition runs then.
std::optional<LayoutInstructions> transitionTargetInstructions(const PreviewCanvasInputs& inputs,
                                                               const SortedTimelineActions& actions, Size canvasSize);

// The popup destination ghost for the layout drawn now (`current`): the target's topmost
// instruction above zIndex 0 when its frame differs from the same slot's in `current`. None
// unless the transition preview is shown and the timeline's layout is used.
std::optional<LayoutRenderInstruction> popupDestinationGhost(const PreviewCanvasInputs& inputs,
                                                             const SortedTimelineActions& actions,
                                                             const LayoutInstructions& current, Size canvasSize);

// The slots a range edit on `lane` can change: a source lane's own slot; for the layout and
// popup lanes each slot that either layout holds, source1 first.
std::vector<SourceID> ghostSourceIDs(const TimelineActionLane& lane, const LayoutInstructions& before,
                                     const LayoutInstructions& target);

// The ghosts of the inputs' pending range edit, in the order of ghostSourceIDs; empty without
// one. A slot missing from the target gets none; one missing from the before layout is
// compared with itself, so it gets none either.
std::vector<RangeEditDestinationGhostInstruction> rangeEditDestinationGhosts(const PreviewCanvasInputs& inputs,
                                                                             Size canvasSize);

// A connector end: the frame's centre when the slot moves or resizes (`framesMoved`), else
// its framing point, (midX + x * width * 0.32, midY + y * height * 0.32) with the framing
// position (x, y).
Point ghostPoint(const LayoutRenderInstruction& instruction, bool framesMoved);

// The connector of a ghost; none when its ends are within 0.5 point of each other in both x
// and y.
std::optional<GhostConnector> ghostConnector(const RangeEditDestinationGhostInstruction& ghost);

// The label of a ghost by its lane: the target zoom as "150%", "Framing", "Visible" or
// "Hidden", "Layout", "Popup".
std::string laneLabel(const RangeEditDestinationGhostInstruction& ghost);

// The centre of a ghost's label: 12 points above the target box, at its centre, but never
// closer than 12 points to the canvas top nor 28 to its left edge, and never right of the
// box's right edge.
Point laneLabelCenter(const Rect& targetFrame);

}  // namespace vorna
