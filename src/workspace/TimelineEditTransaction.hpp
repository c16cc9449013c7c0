#pragma once

// One edit of the open project's timeline, as the workspace's editing owner runs it
// (`WorkspaceEditing::runTimelineEdit`). Every command that changes the timeline is
// one of these, so each succeeds completely or changes nothing and is one undo step. The
// steps, in order:
//
//   1. Guard: `guard`, or when empty the usual one (the timeline is editable and playback is
//      stopped). False ends the edit with no effect; a guard that must tell the user why sets
//      its status text itself.
//   2. Snapshot: a copy of the whole timeline onto the undo stack (at most
//      `maximumUndoDepth` kept), unless `undoSnapshot` is `skipped`.
//   3. Compute: `compute` gets the current timeline and returns the new one, as a rule from a
//      pure operation of the timeline library; a command that changes fields itself stamps
//      `updatedAt` with now. Steps that belong between the snapshot and the new timeline
//      (stopping playback before a cut) run inside `compute`.
//   4. Commit: the new timeline is stored through the `timeline` setter (signalled when it
//      differs) and the redo stack is emptied. With `unchanged` set to `withdrawn`, a new
//      timeline equal to the current one instead takes its snapshot off the undo stack again
//      and ends the edit there: no commit, the redo stack as it was, no selection change, no
//      save, so the package on disk is not touched.
//   5. Selection: `select`, when set.
//   6. Reconcile: with `reconcile` at `currentTime` or at `cursor()` (read after step 5),
//      `reconcileAfterTimelineChange`: stale selections dropped, groups normalised, the clocks
//      and the cursor held within the new duration.
//   7. Save: `autosave(isCaptureActive())`.
//
// Main thread only; runs to its end synchronously, the save included.

#include <functional>

#include "document/TimelineProject.hpp"

namespace vorna {

// Whether the edit leaves an undo step. Edits allowed during a take (the shape commands)
// skip it: the take's start emptied both stacks, and undo must never reach across a take.
enum class UndoSnapshot { pushed, skipped };

// What an edit whose new timeline equals the current one does: commit it anyway (an undo
// step that changes nothing, as most commands do), or withdraw (the chunk move).
enum class UnchangedTimeline { committed, withdrawn };

// Whether and where the edit reconciles the workspace with the new timeline.
enum class Reconciliation { none, atCurrentTime, atCursor };

struct TimelineEdit {
  std::function<bool()> guard = {};  // empty: editable and not playing
  UndoSnapshot undoSnapshot = UndoSnapshot::pushed;
  std::function<TimelineProject(const TimelineProject& current)> compute = {};  // required
  UnchangedTimeline unchanged = UnchangedTimeline::committed;
  std::function<void()> select = {};  // may be empty
  Reconciliation reconcile = Reconciliation::none;
  std::function<double()> cursor = {};  // required with Reconciliation::atCursor
};

// How an edit ended.
enum class TimelineEditOutcome {
  refused,    // the guard said no: nothing happened
  withdrawn,  // the new timeline equalled the current one and the edit left no trace
  committed,  // committed and saved
};

}  // namespace vorna
