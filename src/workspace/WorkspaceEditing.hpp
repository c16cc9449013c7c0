#pragma once

// The workspace's editing of the recorded timeline: the edit transaction with its undo and
// redo stacks, the reconciliation after a structural edit, the chunk selection and groups,
// the chunk moves, and the In/Out range with the cuts, trims, split and cursor steps. It
// keeps the selections, the In and Out points and the range-edit ghost
// (WorkspaceEditingState) and both stacks; the rest of the workspace reaches them only
// through its operations, and it reaches the rest (the timeline, the clocks, playback, the
// save) through `EditingWorkspace`. The lane edits (WorkspaceLaneEditing.hpp) go through its
// transaction.
//
// Where the operations live: the transaction, undo and redo in TimelineEditTransaction.cpp,
// the reconciliation in TimelineReconciliation.cpp, the selection and groups in
// SegmentSelection.cpp, the chunk moves in ChunkMoves.cpp and the range commands in
// EditRangeCommands.cpp.
//
// Observation: each field of WorkspaceEditingState is a Qt property of the same name, with a
// getter, a setter and a change signal, under the model's rules (PropertyNotification.hpp): a
// setter stores and signals only when the value differs, and the In and Out setters ignore a
// time that is not finite. The views bind to these properties here, through the model's
// `editing()`.
//
// Threads and lifetime: main thread only; every operation runs to its end synchronously, its
// save included. It starts no task and no timer, and holds nothing but its state and the
// workspace it was lent, which must outlive it.

#include <QObject>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/CompositionState.hpp"
#include "document/ProjectMetadata.hpp"
#include "document/RecordingSegment.hpp"
#include "document/RecordingState.hpp"
#include "document/TimelineAction.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "timeline/IntervalOverlaps.hpp"
#include "timeline/SegmentExportUnits.hpp"
#include "timeline/TimelineActionBlock.hpp"
#include "workspace/SegmentSelectionQueries.hpp"
#include "workspace/TimelineEditTransaction.hpp"
#include "workspace/WorkspaceDerivedState.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna {

// What the editing reads and changes of the rest of the workspace. Main thread only.
class EditingWorkspace {
 public:
  // Paused or in playback, no export running and no take being prepared
  // (WorkspaceDerivedState.hpp): the usual guard of an edit, with `isPlaybackPlaying`.
  virtual bool isTimelineEditable() const = 0;
  virtual bool isPlaybackPlaying() const = 0;
  virtual bool isExporting() const = 0;
  virtual RecordingState recordingState() const = 0;
  virtual bool isPreparingRecording() const = 0;
  // The cursor of every editing operation (WorkspaceDerivedState.hpp).
  virtual double currentTime() const = 0;
  virtual const ProjectMetadata& projectMetadata() const = 0;
  virtual const TimelineProject& timeline() const = 0;
  // Through the `timeline` setter: signalled when it differs.
  virtual void setTimeline(TimelineProject timeline) = 0;
  // Changes the timeline in place; signalled always, once.
  virtual void changeTimeline(const std::function<void(TimelineProject&)>& change) = 0;
  // Whether any audio was recorded.
  virtual bool hasRecordedAudio() const = 0;
  // The recording clock and the cursor, through their setters.
  virtual double elapsedTime() const = 0;
  virtual void setElapsedTime(double time) = 0;
  virtual double playbackTime() const = 0;
  virtual void setPlaybackTime(double time) = 0;
  // Sets the live composition to what the timeline gives at `time`.
  virtual void applyTimelineComposition(double time) = 0;
  // The playback owner's stop and seek (WorkspacePlayback.hpp).
  virtual void stopPlayback() = 0;
  virtual void seek(double time) = 0;
  // Saves the project (`needsRecovery`: with the recovery flag of a running take).
  virtual void autosave(bool needsRecovery) = 0;
  virtual void setAutosaveStatus(std::string status) = 0;

 protected:
  ~EditingWorkspace() = default;
};

class WorkspaceEditing final : public QObject {
  Q_OBJECT

  Q_PROPERTY(std::optional<Uuid> selectedActionID READ selectedActionID WRITE setSelectedActionID NOTIFY
                 selectedActionIDChanged)
  Q_PROPERTY(std::optional<std::string> selectedActionBlockID READ selectedActionBlockID WRITE setSelectedActionBlockID
                 NOTIFY selectedActionBlockIDChanged)
  Q_PROPERTY(
      std::optional<Uuid> selectedShapeID READ selectedShapeID WRITE setSelectedShapeID NOTIFY selectedShapeIDChanged)
  Q_PROPERTY(std::optional<Uuid> selectedSegmentID READ selectedSegmentID WRITE setSelectedSegmentID NOTIFY
                 selectedSegmentIDChanged)
  Q_PROPERTY(
      UuidSet selectedSegmentIDs READ selectedSegmentIDs WRITE setSelectedSegmentIDs NOTIFY selectedSegmentIDsChanged)
  Q_PROPERTY(
      std::optional<double> editRangeStart READ editRangeStart WRITE setEditRangeStart NOTIFY editRangeStartChanged)
  Q_PROPERTY(std::optional<double> editRangeEnd READ editRangeEnd WRITE setEditRangeEnd NOTIFY editRangeEndChanged)
  Q_PROPERTY(std::optional<RangeEditDestinationOverlay> rangeEditDestinationOverlay READ rangeEditDestinationOverlay
                 WRITE setRangeEditDestinationOverlay NOTIFY rangeEditDestinationOverlayChanged)

 public:
  // The most undo snapshots kept.
  static constexpr int maximumUndoDepth = 20;
  // Set by an add-click or the group command that would group chunks that are not adjacent.
  static constexpr const char* selectAdjacentChunksStatus = "Select adjacent chunks to group";

  explicit WorkspaceEditing(EditingWorkspace& workspace);
  ~WorkspaceEditing() override;

  // -- Observable state --
  const WorkspaceEditingState& state() const { return state_; }
  std::optional<Uuid> selectedActionID() const { return state_.selectedActionID; }
  const std::optional<std::string>& selectedActionBlockID() const { return state_.selectedActionBlockID; }
  std::optional<Uuid> selectedShapeID() const { return state_.selectedShapeID; }
  std::optional<Uuid> selectedSegmentID() const { return state_.selectedSegmentID; }
  const UuidSet& selectedSegmentIDs() const { return state_.selectedSegmentIDs; }
  std::optional<double> editRangeStart() const { return state_.editRangeStart; }
  std::optional<double> editRangeEnd() const { return state_.editRangeEnd; }
  const std::optional<RangeEditDestinationOverlay>& rangeEditDestinationOverlay() const {
    return state_.rangeEditDestinationOverlay;
  }

  void setSelectedActionID(std::optional<Uuid> value);
  void setSelectedActionBlockID(std::optional<std::string> value);
  void setSelectedShapeID(std::optional<Uuid> value);
  void setSelectedSegmentID(std::optional<Uuid> value);
  void setSelectedSegmentIDs(UuidSet value);
  void setEditRangeStart(std::optional<double> value);
  void setEditRangeEnd(std::optional<double> value);
  void setRangeEditDestinationOverlay(std::optional<RangeEditDestinationOverlay> value);

  // -- Edit transaction, undo and redo (TimelineEditTransaction.cpp) --

  // Runs one edit of the timeline through the steps of TimelineEditTransaction.hpp: the one
  // path by which every editing command changes the timeline.
  TimelineEditOutcome runTimelineEdit(const TimelineEdit& edit);

  // Puts a copy of the timeline on the undo stack, keeping the newest `maximumUndoDepth`.
  // The redo stack is left alone (the commit empties it).
  void pushUndoSnapshot();

  // Undo puts the newest undo snapshot back as the timeline and the replaced timeline on the
  // redo stack; redo the reverse. Each then clears the range-edit ghost, reconciles at
  // `currentTime` and saves; playback, the In and Out points and the selection (but for
  // what no longer exists) stay. On an empty stack nothing happens at all. Neither does
  // anything while a take runs, counts down or is being prepared: the timeline then holds
  // the segment being recorded, which a snapshot from before the take would remove.
  void undo();
  void redo();
  // Whether undo or redo would do anything now: the stack holds an entry and no take runs,
  // counts down or is being prepared. The timeline editor enables its controls by these.
  bool canUndo() const;
  bool canRedo() const;
  // Empties both stacks: a take's start and a new project leave nothing to undo.
  void forgetHistory();
  const std::vector<TimelineProject>& undoStack() const { return undoStack_; }
  const std::vector<TimelineProject>& redoStack() const { return redoStack_; }

  // -- Reconciliation (TimelineReconciliation.cpp) --

  // Brings the workspace in line with a timeline that a structural edit, undo or redo has
  // just replaced: clears selected action, block, shape and segment ids that name nothing
  // any more; keeps only existing segments in the segment selection, gives a primary without
  // a selection its group and a selection without a primary its first segment; normalises
  // the stored groups in place (the timeline is signalled, its `updatedAt` untouched); holds
  // both clocks within the duration; and, while paused or in playback, puts the cursor at
  // `cursor` held within [0, duration] (0 for anything not above 0) and the live composition
  // at what the timeline gives there (while paused the recording clock goes to the end).
  // Touches neither the In and Out points nor the range-edit ghost, and saves nothing.
  void reconcileAfterTimelineChange(double cursor);

  // The timeline's groups as the reconciliation leaves them (normalizedSegmentGroups of the
  // timeline library); computed on every call.
  std::vector<RecordingSegmentGroup> normalizedSegmentGroups() const;
  // See SegmentOrder.hpp.
  bool areSegmentsAdjacent(const UuidSet& ids) const;
  UuidSet groupSegmentIDs(const Uuid& segmentID) const;

  // -- Chunk selection and groups (SegmentSelection.cpp) --

  // The selected action, action block and primary segment, looked up in the current
  // timeline; none when nothing is selected or the id names nothing.
  std::optional<TimelineAction> selectedAction() const;
  std::optional<TimelineActionBlock> selectedActionBlock() const;
  std::optional<RecordingSegment> selectedSegment() const;
  // See SegmentSelectionQueries.hpp; each reads the current selection, timeline and cursor.
  std::vector<RecordingSegment> selectedSegments() const;
  std::optional<TimeSpan> selectedSegmentsRange() const;
  std::optional<SegmentSplitPoint> segmentSplitPoint() const;
  std::vector<double> segmentStartTimes() const;
  std::optional<RecordingSegment> segmentAtPlayhead() const;
  UuidSet segmentIDsToDrag(const Uuid& segmentID) const;
  bool isSelectionAGroup() const;
  // Editable, not playing, more than one chunk selected and the selection adjacent.
  bool canGroupSelectedSegments() const;
  // Editable, not playing, and some stored group lists a selected segment.
  bool canUngroupSelectedSegments() const;

  // The chunk click. A plain click selects the chunk's whole group with the chunk as
  // primary, or deselects every chunk when exactly that group is already selected; an
  // add-click (Ctrl) toggles the group in or out of the selection when the result stays
  // adjacent, and otherwise leaves the selection and sets `autosaveStatus` to "Select
  // adjacent chunks to group". Works while recording and in playback; not while exporting.
  void selectSegment(const Uuid& segmentID, bool addToSelection);
  // Selects `ids` with `primary` as primary when it is among them (else the first of them in
  // timeline order) and clears the action and block selections; the shape stays selected.
  void setSegmentSelection(UuidSet ids, std::optional<Uuid> primary);
  // The chunk click on the segment under the playhead, while the timeline is editable.
  void selectSegmentAtPlayhead(bool addToSelection);
  // Groups the adjacent selected chunks into one new group listing them in timeline order;
  // groups they belonged to dissolve. One undo step; refused with "Select adjacent chunks to
  // group" unless `canGroupSelectedSegments`.
  void groupSelectedSegments();
  // Dissolves every group that lists a selected segment; the selection stays. One undo step.
  void ungroupSelectedSegments();

  // -- Chunk moves (ChunkMoves.cpp) --

  // The chunks of the timeline (segmentExportUnits): what the drag reorders and the chunk
  // export renders one file each of.
  std::vector<RecordingSegmentExportUnit> segmentExportUnits() const;
  // See ChunkDrops.hpp; both compute the chunk list once per call.
  std::optional<std::ptrdiff_t> segmentDropIndex(const UuidSet& draggedIDs, double pointerTime) const;
  std::optional<double> segmentDropMarkerTime(const UuidSet& draggedIDs, std::ptrdiff_t index) const;
  // Drops the chunks holding `ids` (adjacent, not empty) before the staying chunk at
  // `toUnitIndex`: the segments are laid end to end again and every timed item moves with
  // its segment. The moved segments become the selection and, while paused, the cursor goes
  // to their new start. One undo step; a drop that changes nothing leaves no trace (no undo
  // step, the redo stack untouched, nothing saved). Refused unless editable and not playing.
  void moveSegments(const UuidSet& ids, std::ptrdiff_t toUnitIndex);

  // -- Edit range, cuts, trims, splits and navigation (EditRangeCommands.cpp) --
  //
  // Each command that changes the timeline is one edit transaction. Guards: the timeline
  // editable and nothing playing, except the frame steps and jumps (editable only). A failed
  // guard, a span shorter than the minimum or a time that is not finite changes nothing and
  // saves nothing.

  // The In/Out range from the smaller to the larger point; none unless both are set.
  std::optional<TimeRange> editRange() const { return vorna::editRange(state_.editRangeStart, state_.editRangeEnd); }
  // Whether In or Out is set, while editable and not playing.
  bool canClearEditRange() const;
  // See EditTimes.hpp: the candidates, and a time clamped to the timeline and snapped.
  std::vector<double> snapTimes() const;
  double snappedTime(double time) const;
  // In (Out) at the snapped cursor; the range ghost is cleared. Completes a range begun with
  // the other point; otherwise the other point is cleared, so a second In begins a new range.
  // Saves, even when the points stay as they were.
  void setEditRangeStartAtCursor();
  void setEditRangeEndAtCursor();
  // Sets the missing point of a half-set range at the snapped `time`; the ghost is cleared.
  // Saves, even when nothing changed.
  void completeEditRange(double time);
  // Clears In, Out and the ghost and saves; with neither point set does nothing at all.
  void clearEditRange();
  // Escape: clears the range (with its ghost) and every selection; saves when it cleared
  // something.
  void clearSelectionOrRange();
  // Ripple-deletes [start, end] held within the timeline; the cursor lands on the cut, In and
  // Out and the ghost are cleared. Nothing below the minimum span.
  void cutRange(double start, double end);
  // Cuts from the snapped cursor to the end.
  void trimTimelineEnd();
  // Cuts the selected chunks' span before (after) the snapped cursor, when the cursor lies
  // strictly inside it.
  void trimSelectedSegmentsLeft();
  void trimSelectedSegmentsRight();
  // Splits the one selected segment at the cursor; its left part stays selected.
  void splitSelectedSegment();
  // Moves the cursor by `count` frames of the export frame rate (a rate of 0 or less counts
  // as one frame a second).
  void stepFrames(int count);
  // The cursor to the next (previous) chunk start more than one frame away, else to the
  // timeline's end (start).
  void jumpToNextSegmentStart();
  void jumpToPreviousSegmentStart();

 signals:
  void selectedActionIDChanged();
  void selectedActionBlockIDChanged();
  void selectedShapeIDChanged();
  void selectedSegmentIDChanged();
  void selectedSegmentIDsChanged();
  void editRangeStartChanged();
  void editRangeEndChanged();
  void rangeEditDestinationOverlayChanged();

 private:
  // Moves the newest entry of `from` back into the timeline and the replaced timeline onto
  // `to`; the body of undo and redo.
  void restoreSnapshot(std::vector<TimelineProject>& from, std::vector<TimelineProject>& to);
  // Undo and redo are refused while a take runs, counts down or is being prepared.
  bool isTakeUnderWay() const;
  bool isEditable() const { return workspace_.isTimelineEditable() && !workspace_.isPlaybackPlaying(); }
  const TimelineProject& timeline() const { return workspace_.timeline(); }
  const CompositionState& baseComposition() const { return workspace_.projectMetadata().compositionState; }
  void save() { workspace_.autosave(isCaptureActive(workspace_.recordingState())); }

  EditingWorkspace& workspace_;
  WorkspaceEditingState state_;
  std::vector<TimelineProject> undoStack_;
  std::vector<TimelineProject> redoStack_;
};

}  // namespace vorna
