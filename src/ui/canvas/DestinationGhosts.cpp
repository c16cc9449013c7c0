/*
 * Works out which slots get a destination ghost, and its geometry, by comparing laid-out
 * compositions slot by slot. The popup path lays out the state a running transition leads to and
 * keeps its raised slot while that is still away from its place. The range-edit path lays out the
 * states before and after the edit, pairs up each slot and keeps the pairs that differ; connector
 * and label are then derived from such a pair. Nothing is stored between calls, and an empty
 * result means there is nothing to draw.
 */
#include "ui/canvas/DestinationGhosts.hpp"

#include <algorithm>
#include <cmath>

#include "document/LayoutTransition.hpp"

namespace vorna {

namespace {

constexpr double kFrameTolerance = 0.5;  // points
constexpr double kZIndexTolerance = 0.001;
constexpr double kFramingPointReach = 0.32;  // of the frame's size, per unit of position

const LayoutRenderInstruction* firstOf(const LayoutInstructions& layout, SourceID slot) {
  const auto it = std::find_if(layout.sources.begin(), layout.sources.end(),
                               [slot](const LayoutRenderInstruction& i) { return i.sourceID == slot; });
  // The pointer leads into layout.sources, so it holds only while that layout exists and its list
  // is unchanged. Null means the layout lacks the slot.
  return it == layout.sources.end() ? nullptr : &*it;
}

}  // namespace

std::string RangeEditDestinationGhostInstruction::id() const {
  return std::string(rawValue(sourceID)) + "-" + std::string(lane.id());
}

bool framesDiffer(const Rect& a, const Rect& b) {
  const Rect sa = a.standardized();
  const Rect sb = b.standardized();
  return std::abs(sa.x() - sb.x()) > kFrameTolerance || std::abs(sa.y() - sb.y()) > kFrameTolerance ||
         std::abs(sa.width() - sb.width()) > kFrameTolerance || std::abs(sa.height() - sb.height()) > kFrameTolerance;
}

bool differsForGhost(const LayoutRenderInstruction& target, const LayoutRenderInstruction& before) {
  return framesDiffer(target.frame, before.frame) || target.zoomLevel != before.zoomLevel ||
         !(target.framing == before.framing) || target.isVisible != before.isVisible ||
         !(target.shape == before.shape) || std::abs(target.zIndex - before.zIndex) > kZIndexTolerance;
}

std::optional<LayoutInstructions> transitionTargetInstructions(const PreviewCanvasInputs& inputs,
                                                               const SortedTimelineActions& actions, Size canvasSize) {
  if (!inputs.usesTimelineResolvedLayout || !inputs.timeline || !inputs.previewTimestamp) return std::nullopt;
  const double t = *inputs.previewTimestamp;
  if (!actions.activeTransitionStart(t, kLayoutTransitionDuration)) return std::nullopt;
  // This is the same choice of base as in CanvasLayoutResolver::layoutBeforeFraming; with another
  // one the ghost could mark a place where the drawn transition does not end.
  const CompositionState& base =
      inputs.timelineFallbackComposition ? *inputs.timelineFallbackComposition : inputs.composition;
  return LayoutInstructions(actions.compositionUpTo(t, base), canvasSize);
}

std::optional<LayoutRenderInstruction> popupDestinationGhost(const PreviewCanvasInputs& inputs,
                                                             const SortedTimelineActions& actions,
                                                             const LayoutInstructions& current, Size canvasSize) {
  if (!inputs.showsTransitionPreview || !inputs.usesTimelineResolvedLayout) return std::nullopt;
  const std::optional<LayoutInstructions> target = transitionTargetInstructions(inputs, actions, canvasSize);
  if (!target) return std::nullopt;
  // The search runs from the back, so of several raised instructions the last one listed wins. A
  // target with nothing above zIndex 0 has no popup ghost.
  const auto candidate = std::find_if(target->sources.rbegin(), target->sources.rend(),
                                      [](const LayoutRenderInstruction& i) { return i.zIndex > 0; });
  if (candidate == target->sources.rend()) return std::nullopt;
  const LayoutRenderInstruction* counterpart = firstOf(current, candidate->sourceID);
  // `current` carries the frame drawn now, so the ghost disappears as soon as the slot has come
  // within the tolerance of its final place.
  if (counterpart == nullptr || !framesDiffer(candidate->frame, counterpart->frame)) return std::nullopt;
  return *candidate;
}

std::vector<SourceID> ghostSourceIDs(const TimelineActionLane& lane, const LayoutInstructions& before,
                                     const LayoutInstructions& target) {
  // The lane's own slot is returned even when neither layout holds it; rangeEditDestinationGhosts
  // then skips it for want of a target.
  if (const std::optional<SourceID> own = lane.source()) return {*own};
  std::vector<SourceID> ids;
  for (SourceID slot : {SourceID::source1, SourceID::source2})
    if (firstOf(before, slot) != nullptr || firstOf(target, slot) != nullptr) ids.push_back(slot);
  return ids;
}

std::vector<RangeEditDestinationGhostInstruction> rangeEditDestinationGhosts(const PreviewCanvasInputs& inputs,
                                                                             Size canvasSize) {
  std::vector<RangeEditDestinationGhostInstruction> ghosts;
  if (!inputs.rangeEditDestinationOverlay) return ghosts;
  const RangeEditDestinationOverlay& overlay = *inputs.rangeEditDestinationOverlay;
  const LayoutInstructions before(overlay.beforeComposition, canvasSize);
  // Both states are laid out on the same canvas size, so a difference between them comes from the
  // edit and not from scaling.
  const LayoutInstructions target(overlay.targetComposition, canvasSize);
  for (SourceID slot : ghostSourceIDs(overlay.lane, before, target)) {
    const LayoutRenderInstruction* t = firstOf(target, slot);
    if (t == nullptr) continue;
    const LayoutRenderInstruction* b = firstOf(before, slot);
    if (b == nullptr) b = t;
    // The instructions are copied into the ghost, because t and b point into layouts that end with
    // this call.
    if (differsForGhost(*t, *b)) ghosts.push_back({slot, overlay.lane, *b, *t});
  }
  return ghosts;
}

Point ghostPoint(const LayoutRenderInstruction& instruction, bool framesMoved) {
  const Rect& f = instruction.frame;
  if (framesMoved) return {f.midX(), f.midY()};
  const SourceFramePosition& position = instruction.framing.position;
  const Rect s = f.standardized();
  // For a frame 200 wide centred at x = 150 and a position.x of 0.5, the point lies at 150 + 0.5 *
  // 200 * 0.32 = 182.
  return {s.midX() + position.x * s.width() * kFramingPointReach,
          s.midY() + position.y * s.height() * kFramingPointReach};
}

std::optional<GhostConnector> ghostConnector(const RangeEditDestinationGhostInstruction& ghost) {
  // One answer serves both ends, so a centre is never joined to a framing point. If a 200 wide
  // slot stays put and position.x goes from 0 to 0.005, the ends are 0.32 apart and no connector
  // results, though the slot still gets its ghost.
  const bool moved = framesDiffer(ghost.beforeInstruction.frame, ghost.targetInstruction.frame);
  const GhostConnector connector{ghostPoint(ghost.beforeInstruction, moved),
                                 ghostPoint(ghost.targetInstruction, moved)};
  if (std::abs(connector.start.x - connector.end.x) > kFrameTolerance ||
      std::abs(connector.start.y - connector.end.y) > kFrameTolerance)
    return connector;
  return std::nullopt;
}

std::string laneLabel(const RangeEditDestinationGhostInstruction& ghost) {
  switch (ghost.lane.kind()) {
    case TimelineActionLane::Kind::zoom:
      return std::to_string(rawValue(ghost.targetInstruction.zoomLevel)) + "%";
    case TimelineActionLane::Kind::framing:
      return "Framing";
    case TimelineActionLane::Kind::visibility:
      return ghost.targetInstruction.isVisible ? "Visible" : "Hidden";
    case TimelineActionLane::Kind::layout:
      return "Layout";
    case TimelineActionLane::Kind::popup:
      return "Popup";
  }
  // The switch returns for each of the five kinds; this line gives the function a result for a
  // value outside the enum.
  return "Layout";
}

Point laneLabelCenter(const Rect& targetFrame) {
  const Rect f = targetFrame.standardized();
  // The right edge is applied last and wins over the minimum of 28: a box from x = 0 to 40 puts
  // the label at 28, one from 0 to 20 puts it at 20. With a top of 10, y would be -2 and is raised
  // to 12.
  return {std::min(std::max(28.0, f.midX()), f.maxX()), std::max(12.0, f.minY() - 12)};
}

}  // namespace vorna
