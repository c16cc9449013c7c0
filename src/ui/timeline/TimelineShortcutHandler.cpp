/*
 * Turns key events into calls on the workspace model or the timeline view. Both takesKey and
 * handleKeyDown go through decision, which gathers fresh guards and passes them with the key to
 * decide; handleKeyDown then carries out the result through perform. Since the guards are read
 * again on each call, an answer from takesKey holds only as long as the model and view stay
 * unchanged.
 */
#include "ui/timeline/TimelineShortcutHandler.hpp"

#include <QKeyEvent>

#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

TimelineShortcutHandler::TimelineShortcutHandler(RecordingWorkspaceModel& model, TimelinePlaceholderView& view)
    : model_(model), view_(view) {}

TimelineKeyGuards TimelineShortcutHandler::guards() const {
  TimelineKeyGuards guards;
  guards.isEditable = model_.isTimelineEditable();
  guards.isSheetPresented = view_.isShortcutsSheetPresented();
  guards.isPlaying = model_.playback().isPlaybackPlaying();
  // A duration of 0 counts as no timeline.
  guards.timelineHasDuration = model_.timeline().duration > 0;
  guards.hasEditRange = model_.editing().editRange().has_value();
  guards.canSplitSelectedShape = model_.laneEditing().canSplitSelectedShape().has_value();
  return guards;
}

std::optional<TimelineShortcut> TimelineShortcutHandler::decision(const QKeyEvent& event) const {
  return decide(event.key(), event.modifiers(), guards());
}

bool TimelineShortcutHandler::takesKey(const QKeyEvent& event) const { return decision(event).has_value(); }

bool TimelineShortcutHandler::handleKeyDown(const QKeyEvent& event) {
  // An empty result means the key is not ours and goes back to the caller as false. Any shortcut,
  // S::nothing included, returns true, so the key counts as handled even when perform does
  // nothing.
  const auto shortcut = decision(event);
  if (!shortcut) return false;
  perform(*shortcut);
  return true;
}

void TimelineShortcutHandler::perform(TimelineShortcut shortcut) {
  using S = TimelineShortcut;
  RecordingWorkspaceModel& m = model_;
  // There is no default branch: a shortcut added to the enum without a case here would drop out of
  // the switch with no effect, while handleKeyDown still reported it as handled.
  switch (shortcut) {
    case S::nothing:
      return;
    case S::zoomIn:
      view_.zoomIn();
      return;
    case S::zoomOut:
      view_.zoomOut();
      return;
    case S::resetZoom:
      // Zoom 0 is the unzoomed state, in which the content is as wide as the track.
      view_.setTimelineZoom(0);
      return;
    case S::selectChunkAtPlayhead:
      m.editing().selectSegmentAtPlayhead(false);
      return;
    case S::addChunkAtPlayheadToSelection:
      m.editing().selectSegmentAtPlayhead(true);
      return;
    case S::togglePlayback:
      m.playback().togglePlayback();
      return;
    case S::undo:
      m.editing().undo();
      return;
    case S::redo:
      m.editing().redo();
      return;
    case S::openExport:
      m.exports().presentForm();
      return;
    case S::groupChunks:
      m.editing().groupSelectedSegments();
      return;
    case S::ungroupChunks:
      m.editing().ungroupSelectedSegments();
      return;
    case S::trimTimelineStart:
      // Ripple-deletes everything before the playhead.
      m.editing().cutRange(0, m.editing().snappedTime(m.currentTime()));
      return;
    case S::trimTimelineEnd:
      m.editing().trimTimelineEnd();
      return;
    case S::deleteSelection:
      m.laneEditing().deleteSelection();
      return;
    case S::clearSelectionOrRange:
      m.editing().clearSelectionOrRange();
      return;
    case S::stepBackOneFrame:
      m.editing().stepFrames(-1);
      return;
    case S::stepBackFifteenFrames:
      m.editing().stepFrames(-15);
      return;
    case S::stepForwardOneFrame:
      m.editing().stepFrames(1);
      return;
    case S::stepForwardFifteenFrames:
      m.editing().stepFrames(15);
      return;
    case S::jumpToPreviousChunkStart:
      m.editing().jumpToPreviousSegmentStart();
      return;
    case S::jumpToNextChunkStart:
      m.editing().jumpToNextSegmentStart();
      return;
    case S::trimChunkLeft:
      m.editing().trimSelectedSegmentsLeft();
      return;
    case S::trimChunkRight:
      m.editing().trimSelectedSegmentsRight();
      return;
    case S::splitShape:
      m.laneEditing().splitSelectedShape();
      return;
    case S::splitChunk:
      m.editing().splitSelectedSegment();
      return;
    case S::setInPoint:
      m.editing().setEditRangeStartAtCursor();
      return;
    case S::setOutPoint:
      m.editing().setEditRangeEndAtCursor();
      return;
    case S::cutRange:
      // The range is read again here because perform is public and can be called without the
      // guards, so it may find no range and then cuts nothing.
      if (const auto range = m.editing().editRange()) m.editing().cutRange(range->lower, range->upper);
      return;
    case S::jumpToStart:
      m.playback().seek(0);
      return;
    case S::jumpToEnd:
      m.playback().seek(m.timeline().duration);
      return;
    case S::addHighlight:
      m.laneEditing().addHighlightMarker();
      return;
  }
}

}  // namespace vorna
