#include <algorithm>
#include <cmath>

#include "document/Date.hpp"
#include "timeline/ActionNormalizer.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// Live direction: the controls that change the live composition, and what each change does
// to the timeline by recording state (`recordTimelineAction`).
//
// Every control: a guard; the change made in place on the composition (always signalled);
// the change handed to `recordTimelineAction` on its lane; then, where the layout moved, the
// window sources shown are resized to their new slots. All of it runs to its end
// synchronously, the save and the window requests included.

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

void RecordingWorkspaceModel::toggleInvertLayout() {
  mutate(
      state_.compositionState, [](CompositionState& c) { c.isInverted = !c.isInverted; },
      &RecordingWorkspaceModel::compositionStateChanged);
  recordTimelineAction(TimelineActionType::layout(state_.compositionState), TimelineActionLane::layout());
  updateWindowStageTargets({std::begin(kBothSlots), std::end(kBothSlots)});
}

void RecordingWorkspaceModel::togglePopup() {
  mutate(
      state_.compositionState,
      [](CompositionState& c) {
        if (c.popup) {
          c.popup.reset();
        } else {
          c.popup = defaultPopup(SourceID::source1);
        }
      },
      &RecordingWorkspaceModel::compositionStateChanged);
  recordTimelineAction(TimelineActionType::popup(state_.compositionState.popup), TimelineActionLane::popup());
  updateWindowStageTargets({std::begin(kBothSlots), std::end(kBothSlots)});
}

void RecordingWorkspaceModel::setPopup(SourceID primary) {
  const std::optional<PopupState>& current = state_.compositionState.popup;
  if (current && current->primarySource == primary) return;
  PopupState popup = defaultPopup(primary);
  if (current) {
    popup.position = current->position;
    popup.size = current->size;
    popup.shape = current->shape;
  }
  mutate(
      state_.compositionState, [&](CompositionState& c) { c.popup = popup; },
      &RecordingWorkspaceModel::compositionStateChanged);
  recordTimelineAction(TimelineActionType::popup(state_.compositionState.popup), TimelineActionLane::popup());
  updateWindowStageTargets({std::begin(kBothSlots), std::end(kBothSlots)});
}

void RecordingWorkspaceModel::setPopupPosition(PopupPosition position) {
  if (!state_.compositionState.popup || state_.compositionState.popup->position == position) return;
  mutate(
      state_.compositionState, [&](CompositionState& c) { c.popup->position = position; },
      &RecordingWorkspaceModel::compositionStateChanged);
  recordTimelineAction(TimelineActionType::popup(state_.compositionState.popup), TimelineActionLane::popup());
}

void RecordingWorkspaceModel::setPopupSize(PopupSize size) {
  if (!state_.compositionState.popup || state_.compositionState.popup->size == size) return;
  mutate(
      state_.compositionState, [&](CompositionState& c) { c.popup->size = size; },
      &RecordingWorkspaceModel::compositionStateChanged);
  recordTimelineAction(TimelineActionType::popup(state_.compositionState.popup), TimelineActionLane::popup());
}

void RecordingWorkspaceModel::setPopupShape(PopupShape shape) {
  if (!state_.compositionState.popup || state_.compositionState.popup->shape == shape) return;
  mutate(
      state_.compositionState, [&](CompositionState& c) { c.popup->shape = shape; },
      &RecordingWorkspaceModel::compositionStateChanged);
  recordTimelineAction(TimelineActionType::popup(state_.compositionState.popup), TimelineActionLane::popup());
  updateWindowStageTargets({std::begin(kBothSlots), std::end(kBothSlots)});
}

void RecordingWorkspaceModel::toggleSourceVisible(SourceID slot) {
  mutate(
      state_.compositionState, [slot](CompositionState& c) { c.visible(slot) = !c.visible(slot); },
      &RecordingWorkspaceModel::compositionStateChanged);
  recordTimelineAction(TimelineActionType::visibility(slot, state_.compositionState.isVisible(slot)),
                       TimelineActionLane::visibility(slot));
}

// Records a layout action even when the split and the popup were already as asked: the
// control center's split buttons are also how a creator marks the layout at an instant.
void RecordingWorkspaceModel::setSplit(SourceID slot, SplitValue value) {
  mutate(
      state_.compositionState,
      [&](CompositionState& c) {
        c.popup.reset();
        c.setPercent(value, slot);
      },
      &RecordingWorkspaceModel::compositionStateChanged);
  recordTimelineAction(TimelineActionType::layout(state_.compositionState), TimelineActionLane::layout());
  updateWindowStageTargets({std::begin(kBothSlots), std::end(kBothSlots)});
}

void RecordingWorkspaceModel::setZoom(ZoomLevel level, SourceID slot) {
  if (state_.compositionState.zoom(slot) == level) return;
  mutate(
      state_.compositionState, [&](CompositionState& c) { c.zoom(slot) = level; },
      &RecordingWorkspaceModel::compositionStateChanged);
  recordTimelineAction(TimelineActionType::zoom(slot, level), TimelineActionLane::zoom(slot));
}

// Saves once more after recording: a framing change is kept in the workspace whatever the
// recording state, also while idle when nothing is recorded.
void RecordingWorkspaceModel::setFraming(const SourceFraming& framing, SourceID slot) {
  if (state_.compositionState.framing(slot) == framing) return;
  mutate(
      state_.compositionState, [&](CompositionState& c) { c.framing(slot) = framing; },
      &RecordingWorkspaceModel::compositionStateChanged);
  recordTimelineAction(TimelineActionType::framing(slot, framing), TimelineActionLane::framing(slot));
  autosave(isCaptureActive());
}

void RecordingWorkspaceModel::setFramingPosition(SourceID slot, double x, double y, bool record) {
  // A NaN in the composition would make every later save fail.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  SourceFraming framing = state_.compositionState.framing(slot);
  framing.position = SourceFramePosition{clampedFramingAxis(x), clampedFramingAxis(y)};
  if (framing != state_.compositionState.framing(slot)) {
    mutate(
        state_.compositionState, [&](CompositionState& c) { c.framing(slot) = framing; },
        &RecordingWorkspaceModel::compositionStateChanged);
  }
  if (record) recordTimelineAction(TimelineActionType::framing(slot, framing), TimelineActionLane::framing(slot));
}

void RecordingWorkspaceModel::recordTimelineAction(const TimelineActionType& type, const TimelineActionLane& lane) {
  switch (state_.recordingState) {
    case RecordingState::recording:
      mutate(
          state_.timeline,
          [&](TimelineProject& timeline) {
            timeline.actions.push_back(TimelineAction{Uuid::random(), state_.elapsedTime, type});
          },
          &RecordingWorkspaceModel::timelineChanged);
      commitLiveChange();
      return;
    case RecordingState::paused:
    case RecordingState::playback:
      // At the end of the timeline, without an In/Out range, the change only prepares the
      // next take: the timeline stays as it is and the workspace is saved.
      if (isCursorAtTimelineEnd() && !editing_.editRange()) {
        autosave(isCaptureActive());
        return;
      }
      if (!isTimelineEditable() || playback_.isPlaybackPlaying()) return;
      recordPausedLiveChange(type, lane);
      return;
    case RecordingState::idle:
    case RecordingState::countdown:
    case RecordingState::exporting:
    case RecordingState::recovery:
      return;
  }
}

void RecordingWorkspaceModel::commitLiveChange() {
  TimelineProject timeline = state_.timeline;
  timeline.actions = normalizedActions(timeline.actions, state_.projectMetadata.compositionState);
  timeline.updatedAt = Date::now();
  setTimeline(std::move(timeline));
  applyTimelineComposition(currentTime());
  autosave(isCaptureActive());
}

}  // namespace vorna
