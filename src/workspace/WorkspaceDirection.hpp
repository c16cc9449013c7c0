#pragma once

// The live direction: the controls that change the live composition (the layout, the popup,
// each slot's visibility, split, zoom and framing) and what each change does to the timeline
// by recording state (`recordTimelineAction`). It keeps no state of its own: the composition,
// the timeline and the recording state stay the workspace's, which every area reads, and it
// reads and changes them through `DirectionWorkspace`, which also resizes the window sources
// shown after the layout moved. A change made while paused away from the timeline's end is
// written into the timeline through the editing owner's transaction and the lane edits
// (WorkspaceEditing.hpp, WorkspaceLaneEditing.hpp).
//
// Every control: a guard; the change made in place on the composition (always signalled,
// once); the change handed to `recordTimelineAction` on its lane; then, where the layout
// moved, the window sources shown are resized to their new slots. Observers count the
// signals: the steps run in this order and change what they change in it.
//
// Threads and lifetime: main thread only; every operation runs to its end synchronously, the
// save and the window requests included. It starts no task and no timer. The workspace, the
// editing owner and the lane edits it is lent must outlive it.

#include <functional>
#include <vector>

#include "document/CompositionEnums.hpp"
#include "document/CompositionState.hpp"
#include "document/ProjectMetadata.hpp"
#include "document/RecordingState.hpp"
#include "document/SourceFraming.hpp"
#include "document/SourceID.hpp"
#include "document/TimelineAction.hpp"
#include "document/TimelineProject.hpp"
#include "timeline/TimelineActionLane.hpp"

namespace vorna {

class WorkspaceEditing;
class WorkspaceLaneEditing;

// What the live direction reads and changes of the rest of the workspace. Main thread only.
class DirectionWorkspace {
 public:
  virtual RecordingState recordingState() const = 0;
  // The recording clock: where a change made while recording is recorded.
  virtual double elapsedTime() const = 0;
  // The playback cursor and its play switch (kept by the playback owner).
  virtual double playbackTime() const = 0;
  virtual bool isPlaybackPlaying() const = 0;
  // See WorkspaceDerivedState.hpp.
  virtual double currentTime() const = 0;
  virtual bool isTimelineEditable() const = 0;
  virtual bool isCursorAtTimelineEnd() const = 0;
  virtual const CompositionState& compositionState() const = 0;
  // Changes the live composition in place; signalled always, once.
  virtual void changeComposition(const std::function<void(CompositionState&)>& change) = 0;
  virtual const ProjectMetadata& projectMetadata() const = 0;
  virtual const TimelineProject& timeline() const = 0;
  // Through the `timeline` setter: signalled when it differs.
  virtual void setTimeline(TimelineProject timeline) = 0;
  // Changes the timeline in place; signalled always, once.
  virtual void changeTimeline(const std::function<void(TimelineProject&)>& change) = 0;
  // Sets the live composition to what the timeline gives at `time`.
  virtual void applyTimelineComposition(double time) = 0;
  // Saves the project (`needsRecovery`: with the recovery flag of a running take).
  virtual void autosave(bool needsRecovery) = 0;
  // Auto-resizes the window source of each of `targets` that the current layout shows; other
  // slots are skipped silently. Synchronous requests to the window system.
  virtual void updateWindowStageTargets(const std::vector<SourceID>& targets) = 0;

 protected:
  ~DirectionWorkspace() = default;
};

class WorkspaceDirection final {
 public:
  WorkspaceDirection(DirectionWorkspace& workspace, WorkspaceEditing& editing, WorkspaceLaneEditing& laneEditing)
      : workspace_(workspace), editing_(editing), laneEditing_(laneEditing) {}

  // -- The live controls; each runs the steps above, with the guards stated here --

  // Inverts the layout; always recorded.
  void toggleInvertLayout();
  // Removes the popup, or, without one, makes the default popup: source 1 fills the canvas,
  // source 2 floats at the bottom right, medium, rounded.
  void togglePopup();
  // Makes `primary` the popup's full-canvas slot, keeping the position, size and shape of a
  // popup there is; nothing when `primary` already is.
  void setPopup(SourceID primary);
  // Each changes the popup there is; nothing without a popup or when it already has the value.
  // Only the shape moves the window sources.
  void setPopupPosition(PopupPosition position);
  void setPopupSize(PopupSize size);
  void setPopupShape(PopupShape shape);
  // Shows or hides the slot; always recorded, without moving the window sources.
  void toggleSourceVisible(SourceID slot);
  // Removes the popup and gives the slot `value` of the split. Records a layout action even
  // when the split and the popup were already as asked: the control center's split buttons
  // are also how a creator marks the layout at an instant.
  void setSplit(SourceID slot, SplitValue value);
  // Nothing when the slot already has the level.
  void setZoom(ZoomLevel level, SourceID slot);
  // Nothing when the slot already has the framing. Saves once more after recording: a framing
  // change is kept in the workspace whatever the recording state, also while idle when
  // nothing is recorded.
  void setFraming(const SourceFraming& framing, SourceID slot);
  // A drag of the slot's picture inside its frame: x and y are clamped to -1...1 (values that
  // are not finite are ignored: nothing changes); only a call with `record` set records and
  // saves, also when the framing did not change.
  void setFramingPosition(SourceID slot, double x, double y, bool record);

  // What one live change does to the timeline, by recording state: while recording, an
  // action at `elapsedTime`, normalised, committed and saved with recovery; while paused or in
  // playback with the cursor at the end and no In/Out range, only a save; otherwise, paused,
  // editable and not playing, the timeline edit at the cursor (`recordPausedLiveChange`);
  // in any other state nothing. The workspace's other changes of the composition (a slot's
  // default framing) are recorded through it too.
  void recordTimelineAction(const TimelineActionType& type, const TimelineActionLane& lane);

 private:
  // Steps 4 to 6 of a recorded live change: the actions normalised on the header's
  // composition, `updatedAt` stamped, the commit, the composition at the cursor, the save.
  void commitLiveChange();
  // The paused branch of `recordTimelineAction` once its guards hold: the undoable edit of
  // the timeline at the cursor or over the In/Out range, then `commitLiveChange`'s steps
  // inside the same edit transaction.
  void recordPausedLiveChange(const TimelineActionType& type, const TimelineActionLane& lane);

  DirectionWorkspace& workspace_;
  WorkspaceEditing& editing_;
  WorkspaceLaneEditing& laneEditing_;
};

}  // namespace vorna
