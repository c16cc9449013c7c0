#include "workspace/TimelineEditTransaction.hpp"

#include "workspace/WorkspaceEditing.hpp"

namespace vorna {

// Undo and redo are refused while a take runs, counts down or is being prepared: the
// timeline then holds the segment being recorded, and a snapshot taken before the take would
// remove it or put another in its place.
bool WorkspaceEditing::isTakeUnderWay() const {
  return isCaptureActive(workspace_.recordingState()) || workspace_.isPreparingRecording();
}

TimelineEditOutcome WorkspaceEditing::runTimelineEdit(const TimelineEdit& edit) {
  const bool allowed = edit.guard ? edit.guard() : isEditable();
  if (!allowed) return TimelineEditOutcome::refused;

  const bool snapshotPushed = edit.undoSnapshot == UndoSnapshot::pushed;
  if (snapshotPushed) pushUndoSnapshot();

  TimelineProject next = edit.compute(timeline());
  if (edit.unchanged == UnchangedTimeline::withdrawn && next == timeline()) {
    if (snapshotPushed) undoStack_.pop_back();
    return TimelineEditOutcome::withdrawn;
  }
  workspace_.setTimeline(std::move(next));
  redoStack_.clear();

  if (edit.select) edit.select();
  switch (edit.reconcile) {
    case Reconciliation::none:
      break;
    case Reconciliation::atCurrentTime:
      reconcileAfterTimelineChange(workspace_.currentTime());
      break;
    case Reconciliation::atCursor:
      reconcileAfterTimelineChange(edit.cursor());
      break;
  }
  save();
  return TimelineEditOutcome::committed;
}

void WorkspaceEditing::pushUndoSnapshot() {
  undoStack_.push_back(timeline());
  const auto limit = static_cast<std::size_t>(maximumUndoDepth);
  if (undoStack_.size() > limit)
    undoStack_.erase(undoStack_.begin(), undoStack_.begin() + static_cast<std::ptrdiff_t>(undoStack_.size() - limit));
}

void WorkspaceEditing::undo() { restoreSnapshot(undoStack_, redoStack_); }

void WorkspaceEditing::redo() { restoreSnapshot(redoStack_, undoStack_); }

bool WorkspaceEditing::canUndo() const { return !undoStack_.empty() && !isTakeUnderWay(); }

bool WorkspaceEditing::canRedo() const { return !redoStack_.empty() && !isTakeUnderWay(); }

void WorkspaceEditing::forgetHistory() {
  undoStack_.clear();
  redoStack_.clear();
}

void WorkspaceEditing::restoreSnapshot(std::vector<TimelineProject>& from, std::vector<TimelineProject>& to) {
  if (from.empty() || isTakeUnderWay()) return;
  TimelineProject restored = std::move(from.back());
  from.pop_back();
  to.push_back(timeline());  // no limit here: the depth is kept by pushUndoSnapshot alone
  workspace_.setTimeline(std::move(restored));
  setRangeEditDestinationOverlay(std::nullopt);
  reconcileAfterTimelineChange(workspace_.currentTime());
  save();
}

}  // namespace vorna
