#include "workspace/WorkspaceDirection.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "document/Date.hpp"
#include "timeline/ActionNormalizer.hpp"
#include "workspace/WorkspaceDerivedState.hpp"
#include "workspace/WorkspaceEditing.hpp"
#include "workspace/WorkspaceLaneEditing.hpp"

namespace vorna {

namespace {

constexpr SourceID kBothSlots[] = {SourceID::source1, SourceID::source2};

// The popup a control makes when there is none: `primary` fills the canvas, the other slot
// floats at the bottom right, medium, rounded.
PopupState defaultPopup(SourceID primary) {
  PopupState popup;
  popup.primarySource = primary;
  popup.popupSource = otherSource(primary);
  return popup;
}

double clampedFramingAxis(double value) { return std::clamp(value, -1.0, 1.0); }

}  // namespace

void WorkspaceDirection::toggleInvertLayout() {
  workspace_.changeComposition([](CompositionState& c) { c.isInverted = !c.isInverted; });
  recordTimelineAction(TimelineActionType::layout(workspace_.compositionState()), TimelineActionLane::layout());
  workspace_.updateWindowStageTargets({std::begin(kBothSlots), std::end(kBothSlots)});
}

void WorkspaceDirection::togglePopup() {
  workspace_.changeComposition([](CompositionState& c) {
    if (c.popup) {
      c.popup.reset();
    } else {
      c.popup = defaultPopup(SourceID::source1);
    }
  });
  recordTimelineAction(TimelineActionType::popup(workspace_.compositionState().popup), TimelineActionLane::popup());
  workspace_.updateWindowStageTargets({std::begin(kBothSlots), std::end(kBothSlots)});
}

void WorkspaceDirection::setPopup(SourceID primary) {
  const std::optional<PopupState>& current = workspace_.compositionState().popup;
  if (current && current->primarySource == primary) return;
  PopupState popup = defaultPopup(primary);
  if (current) {
    popup.position = current->position;
    popup.size = current->size;
    popup.shape = current->shape;
  }
  workspace_.changeComposition([&](CompositionState& c) { c.popup = popup; });
  recordTimelineAction(TimelineActionType::popup(workspace_.compositionState().popup), TimelineActionLane::popup());
  workspace_.updateWindowStageTargets({std::begin(kBothSlots), std::end(kBothSlots)});
}

void WorkspaceDirection::setPopupPosition(PopupPosition position) {
  const std::optional<PopupState>& current = workspace_.compositionState().popup;
  if (!current || current->position == position) return;
  workspace_.changeComposition([&](CompositionState& c) { c.popup->position = position; });
  recordTimelineAction(TimelineActionType::popup(workspace_.compositionState().popup), TimelineActionLane::popup());
}

void WorkspaceDirection::setPopupSize(PopupSize size) {
  const std::optional<PopupState>& current = workspace_.compositionState().popup;
  if (!current || current->size == size) return;
  workspace_.changeComposition([&](CompositionState& c) { c.popup->size = size; });
  recordTimelineAction(TimelineActionType::popup(workspace_.compositionState().popup), TimelineActionLane::popup());
}

void WorkspaceDirection::setPopupShape(PopupShape shape) {
  const std::optional<PopupState>& current = workspace_.compositionState().popup;
  if (!current || current->shape == shape) return;
  workspace_.changeComposition([&](CompositionState& c) { c.popup->shape = shape; });
  recordTimelineAction(TimelineActionType::popup(workspace_.compositionState().popup), TimelineActionLane::popup());
  workspace_.updateWindowStageTargets({std::begin(kBothSlots), std::end(kBothSlots)});
}

void WorkspaceDirection::toggleSourceVisible(SourceID slot) {
  workspace_.changeComposition([slot](CompositionState& c) { c.visible(slot) = !c.visible(slot); });
  recordTimelineAction(TimelineActionType::visibility(slot, workspace_.compositionState().isVisible(slot)),
                       TimelineActionLane::visibility(slot));
}

void WorkspaceDirection::setSplit(SourceID slot, SplitValue value) {
  workspace_.changeComposition([&](CompositionState& c) {
    c.popup.reset();
    c.setPercent(value, slot);
  });
  recordTimelineAction(TimelineActionType::layout(workspace_.compositionState()), TimelineActionLane::layout());
  workspace_.updateWindowStageTargets({std::begin(kBothSlots), std::end(kBothSlots)});
}

void WorkspaceDirection::setZoom(ZoomLevel level, SourceID slot) {
  if (workspace_.compositionState().zoom(slot) == level) return;
  workspace_.changeComposition([&](CompositionState& c) { c.zoom(slot) = level; });
  recordTimelineAction(TimelineActionType::zoom(slot, level), TimelineActionLane::zoom(slot));
}

void WorkspaceDirection::setFraming(const SourceFraming& framing, SourceID slot) {
  if (workspace_.compositionState().framing(slot) == framing) return;
  workspace_.changeComposition([&](CompositionState& c) { c.framing(slot) = framing; });
  recordTimelineAction(TimelineActionType::framing(slot, framing), TimelineActionLane::framing(slot));
  workspace_.autosave(isCaptureActive(workspace_.recordingState()));
}

void WorkspaceDirection::setFramingPosition(SourceID slot, double x, double y, bool record) {
  // A NaN in the composition would make every later save fail.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  SourceFraming framing = workspace_.compositionState().framing(slot);
  framing.position = SourceFramePosition{clampedFramingAxis(x), clampedFramingAxis(y)};
  if (framing != workspace_.compositionState().framing(slot)) {
    workspace_.changeComposition([&](CompositionState& c) { c.framing(slot) = framing; });
  }
  if (record) recordTimelineAction(TimelineActionType::framing(slot, framing), TimelineActionLane::framing(slot));
}

void WorkspaceDirection::recordTimelineAction(const TimelineActionType& type, const TimelineActionLane& lane) {
  switch (workspace_.recordingState()) {
    case RecordingState::recording: {
      const double elapsed = workspace_.elapsedTime();
      workspace_.changeTimeline([&](TimelineProject& timeline) {
        timeline.actions.push_back(TimelineAction{Uuid::random(), elapsed, type});
      });
      commitLiveChange();
      return;
    }
    case RecordingState::paused:
    case RecordingState::playback:
      // At the end of the timeline, without an In/Out range, the change only prepares the
      // next take: the timeline stays as it is and the workspace is saved.
      if (workspace_.isCursorAtTimelineEnd() && !editing_.editRange()) {
        workspace_.autosave(isCaptureActive(workspace_.recordingState()));
        return;
      }
      if (!workspace_.isTimelineEditable() || workspace_.isPlaybackPlaying()) return;
      recordPausedLiveChange(type, lane);
      return;
    case RecordingState::idle:
    case RecordingState::countdown:
    case RecordingState::exporting:
    case RecordingState::recovery:
      return;
  }
}

void WorkspaceDirection::commitLiveChange() {
  TimelineProject timeline = workspace_.timeline();
  timeline.actions = normalizedActions(timeline.actions, workspace_.projectMetadata().compositionState);
  timeline.updatedAt = Date::now();
  workspace_.setTimeline(std::move(timeline));
  workspace_.applyTimelineComposition(workspace_.currentTime());
  workspace_.autosave(isCaptureActive(workspace_.recordingState()));
}

// A control change made away from the timeline's end (or with an In/Out range set) edits the
// recorded timeline as one undoable step. Reached once the guards of `recordTimelineAction`
// hold: paused or in playback, editable, not playing, and the cursor away from the end or an
// In/Out range set. One edit transaction: the undo snapshot, the change written at the
// cursor, onto the selected block or over the In/Out range (`applyLiveChangeToTimeline`), the
// actions normalised and the timeline stamped, then the live composition taken from the
// timeline at the cursor and the save.
void WorkspaceDirection::recordPausedLiveChange(const TimelineActionType& type, const TimelineActionLane& lane) {
  editing_.runTimelineEdit({
      .guard = [] { return true; },  // recordTimelineAction checked them
      .compute =
          [&](const TimelineProject&) {
            laneEditing_.applyLiveChangeToTimeline(workspace_.playbackTime(), type, lane);
            TimelineProject next = workspace_.timeline();
            next.actions = normalizedActions(next.actions, workspace_.projectMetadata().compositionState);
            next.updatedAt = Date::now();
            return next;
          },
      .select = [this] { workspace_.applyTimelineComposition(workspace_.currentTime()); },
  });
}

}  // namespace vorna
