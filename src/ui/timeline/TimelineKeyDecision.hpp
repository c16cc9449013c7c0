#pragma once

// Which timeline shortcut a key press is, if any: one pure decision over the key, its
// modifiers and the few facts of the moment it depends on. The keyboard monitor asks it when
// Qt offers the key to shortcuts (so that no menu or window shortcut fires first) and again
// at the key press, where the handler performs what it answers (TimelineShortcutHandler).
//
// Keys and modifiers are Qt's: Ctrl is the command modifier, Meta and Alt make every key
// pass, and the keypad modifier is ignored. Letters are read from the key, never from the
// text, so a press reads the same on every layout that has the letter. Backspace is Delete
// and Delete is Forward Delete; both delete. Auto-repeated presses are decided like any other.

#include <Qt>
#include <optional>

namespace vorna {

enum class TimelineShortcut {
  // Swallowed and nothing done: Space on an empty timeline, C without an In/Out range.
  nothing,
  zoomIn,
  zoomOut,
  resetZoom,
  selectChunkAtPlayhead,
  addChunkAtPlayheadToSelection,
  togglePlayback,
  undo,
  redo,
  openExport,
  groupChunks,
  ungroupChunks,
  trimTimelineStart,
  trimTimelineEnd,
  deleteSelection,
  clearSelectionOrRange,
  stepBackOneFrame,
  stepBackFifteenFrames,
  stepForwardOneFrame,
  stepForwardFifteenFrames,
  jumpToPreviousChunkStart,
  jumpToNextChunkStart,
  trimChunkLeft,
  trimChunkRight,
  splitShape,
  splitChunk,
  setInPoint,
  setOutPoint,
  cutRange,
  jumpToStart,
  jumpToEnd,
  addHighlight,
};

// What the decision reads of the moment.
struct TimelineKeyGuards {
  bool isEditable = false;        // paused or in playback, not exporting
  bool isSheetPresented = false;  // the shortcuts sheet is open
  bool isPlaying = false;
  bool timelineHasDuration = false;    // the timeline's duration is above 0
  bool hasEditRange = false;           // both In and Out are set
  bool canSplitSelectedShape = false;  // a shape is selected and both parts would last
};

// The shortcut the press stands for, or none when it passes on untouched.
std::optional<TimelineShortcut> decide(int key, Qt::KeyboardModifiers modifiers, const TimelineKeyGuards& guards);

}  // namespace vorna
