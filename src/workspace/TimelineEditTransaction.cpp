#include "workspace/TimelineEditTransaction.hpp"

#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {
namespace {

// Undo and redo are refused while a take runs, counts down or is being prepared: the
// timeline then holds the segment being recorded, and a snapshot taken before the take would
// remove it or put another in its place.
bool isTakeUnderWay(const WorkspaceModelState& state) {
  return isCaptureActive(state.recordingState) || state.isPreparingRecording;
}

}  // namespace

TimelineEditOutcome RecordingWorkspaceModel::runTimelineEdit(const TimelineEdit& edit) {
  const bool allowed = edit.guard ? edit.guard() : isTimelineEditable() && !isPlaybackPlaying();
  if (!allowed) return TimelineEditOutcome::refused;

  const bool snapshotPushed = edit.undoSnapshot == UndoSnapshot::pushed;
  if (snapshotPushed) pushUndoSnapshot();

  TimelineProject next = edit.compute(state_.timeline);
  if (edit.unchanged == UnchangedTimeline::withdrawn && next == state_.timeline) {
    if (snapshotPushed) undoStack_.pop_back();
    return TimelineEditOutcome::withdrawn;
  }
  setTimeline(std::move(next));
  redoStack_.clear();

  if (edit.select) edit.select();
  switch (edit.reconcile) {
    case Reconciliation::none:
      break;
    case Reconciliation::atCurrentTime:
      reconcileAfterTimelineChange(currentTime());
      break;
    case Reconciliation::atCursor:
      reconcileAfterTimelineChange(edit.cursor());
      break;
  }
  autosave(isCaptureActive());
  return TimelineEditOutcome::committed;
}

void RecordingWorkspaceModel::pushUndoSnapshot() {
  undoStack_.push_back(state_.timeline);
  const auto limit = static_cast<std::size_t>(maximumUndoDepth);
  if (undoStack_.size() > limit)
    undoStack_.erase(undoStack_.begin(), undoStack_.begin() + static_cast<std::ptrdiff_t>(undoStack_.size() - limit));
}

void RecordingWorkspaceModel::undo() { restoreSnapshot(undoStack_, redoStack_); }

void RecordingWorkspaceModel::redo() { restoreSnapshot(redoStack_, undoStack_); }

bool RecordingWorkspaceModel::canUndo() const { return !undoStack_.empty() && !isTakeUnderWay(state_); }

bool RecordingWorkspaceModel::canRedo() const { return !redoStack_.empty() && !isTakeUnderWay(state_); }

void RecordingWorkspaceModel::restoreSnapshot(std::vector<TimelineProject>& from, std::vector<TimelineProject>& to) {
  if (from.empty() || isTakeUnderWay(state_)) return;
  TimelineProject restored = std::move(from.back());
  from.pop_back();
  to.push_back(state_.timeline);  // no limit here: the depth is kept by pushUndoSnapshot alone
  setTimeline(std::move(restored));
  setRangeEditDestinationOverlay(std::nullopt);
  reconcileAfterTimelineChange(currentTime());
  autosave(isCaptureActive());
}

}  // namespace vorna
