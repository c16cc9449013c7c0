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
  guards.isPlaying = model_.isPlaybackPlaying();
  guards.timelineHasDuration = model_.timeline().duration > 0;
  guards.hasEditRange = model_.editRange().has_value();
  guards.canSplitSelectedShape = model_.canSplitSelectedShape().has_value();
  return guards;
}

std::optional<TimelineShortcut> TimelineShortcutHandler::decision(const QKeyEvent& event) const {
  return decide(event.key(), event.modifiers(), guards());
}

bool TimelineShortcutHandler::takesKey(const QKeyEvent& event) const { return decision(event).has_value(); }

bool TimelineShortcutHandler::handleKeyDown(const QKeyEvent& event) {
  const auto shortcut = decision(event);
  if (!shortcut) return false;
  perform(*shortcut);
  return true;
}

void TimelineShortcutHandler::perform(TimelineShortcut shortcut) {
  using S = TimelineShortcut;
  RecordingWorkspaceModel& m = model_;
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
      view_.setTimelineZoom(0);
      return;
    case S::selectChunkAtPlayhead:
      m.selectSegmentAtPlayhead(false);
      return;
    case S::addChunkAtPlayheadToSelection:
      m.selectSegmentAtPlayhead(true);
      return;
    case S::togglePlayback:
      m.playback().toggle();
      return;
    case S::undo:
      m.undo();
      return;
    case S::redo:
      m.redo();
      return;
    case S::openExport:
      m.exports().presentForm();
      return;
    case S::groupChunks:
      m.groupSelectedSegments();
      return;
    case S::ungroupChunks:
      m.ungroupSelectedSegments();
      return;
    case S::trimTimelineStart:
      // Ripple-deletes everything before the playhead.
      m.cutRange(0, m.snappedTime(m.currentTime()));
      return;
    case S::trimTimelineEnd:
      m.trimTimelineEnd();
      return;
    case S::deleteSelection:
      m.deleteSelection();
      return;
    case S::clearSelectionOrRange:
      m.clearSelectionOrRange();
      return;
    case S::stepBackOneFrame:
      m.stepFrames(-1);
      return;
    case S::stepBackFifteenFrames:
      m.stepFrames(-15);
      return;
    case S::stepForwardOneFrame:
      m.stepFrames(1);
      return;
    case S::stepForwardFifteenFrames:
      m.stepFrames(15);
      return;
    case S::jumpToPreviousChunkStart:
      m.jumpToPreviousSegmentStart();
      return;
    case S::jumpToNextChunkStart:
      m.jumpToNextSegmentStart();
      return;
    case S::trimChunkLeft:
      m.trimSelectedSegmentsLeft();
      return;
    case S::trimChunkRight:
      m.trimSelectedSegmentsRight();
      return;
    case S::splitShape:
      m.splitSelectedShape();
      return;
    case S::splitChunk:
      m.splitSelectedSegment();
      return;
    case S::setInPoint:
      m.setEditRangeStartAtCursor();
      return;
    case S::setOutPoint:
      m.setEditRangeEndAtCursor();
      return;
    case S::cutRange:
      if (const auto range = m.editRange()) m.cutRange(range->lower, range->upper);
      return;
    case S::jumpToStart:
      m.playback().seek(0);
      return;
    case S::jumpToEnd:
      m.playback().seek(m.timeline().duration);
      return;
    case S::addHighlight:
      m.addHighlightMarker();
      return;
  }
}

}  // namespace vorna
