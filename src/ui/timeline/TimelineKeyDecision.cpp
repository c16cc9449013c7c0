#include "ui/timeline/TimelineKeyDecision.hpp"

namespace vorna {

namespace {

using S = TimelineShortcut;

// Steps 7 and 9 work on lowercase letters; a key that is no letter gives 0.
char letterOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<char>('a' + (key - Qt::Key_A));
  return 0;
}

std::optional<S> withCommand(char letter, bool shift) {
  switch (letter) {
    case 'z':
      return shift ? S::redo : S::undo;
    case 'e':
      return shift ? std::nullopt : std::optional(S::openExport);
    case 'g':
      return shift ? S::ungroupChunks : S::groupChunks;
    case 'q':
      return shift ? std::nullopt : std::optional(S::trimTimelineStart);
    case 'w':
      return shift ? std::nullopt : std::optional(S::trimTimelineEnd);
    default:
      return std::nullopt;
  }
}

// Step 8: the keys recognised by their code. Answers through `decided` whether the key is
// one of them at all.
std::optional<S> byKeyCode(int key, bool command, bool shift, const TimelineKeyGuards& guards, bool& decided) {
  decided = true;
  switch (key) {
    case Qt::Key_Space:
      if (command || shift) return std::nullopt;
      return guards.timelineHasDuration ? S::togglePlayback : S::nothing;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (command || shift) return std::nullopt;
      return S::deleteSelection;
    case Qt::Key_Escape:
      if (command || shift) return std::nullopt;
      return S::clearSelectionOrRange;
    case Qt::Key_Left:
      if (shift) return std::nullopt;
      return command ? S::stepBackFifteenFrames : S::stepBackOneFrame;
    case Qt::Key_Right:
      if (shift) return std::nullopt;
      return command ? S::stepForwardFifteenFrames : S::stepForwardOneFrame;
    case Qt::Key_Down:
      if (command || shift) return std::nullopt;
      return S::jumpToPreviousChunkStart;
    case Qt::Key_Up:
      if (command || shift) return std::nullopt;
      return S::jumpToNextChunkStart;
    default:
      decided = false;
      return std::nullopt;
  }
}

std::optional<S> byLetter(char letter, const TimelineKeyGuards& guards) {
  switch (letter) {
    case 'q':
      return S::trimChunkLeft;
    case 'w':
      return S::trimChunkRight;
    case 'x':
      return guards.canSplitSelectedShape ? S::splitShape : S::splitChunk;
    case 'i':
      return S::setInPoint;
    case 'o':
      return S::setOutPoint;
    case 'c':
      return guards.hasEditRange ? S::cutRange : S::nothing;
    case 's':
      return S::jumpToStart;
    case 'e':
      return S::jumpToEnd;
    case 'h':
      return S::addHighlight;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<TimelineShortcut> decide(int key, Qt::KeyboardModifiers modifiers, const TimelineKeyGuards& guards) {
  // 1 to 3: the timeline takes no key while it cannot be edited, while the sheet is open,
  // or with Meta or Alt held.
  if (!guards.isEditable || guards.isSheetPresented) return std::nullopt;
  modifiers &= ~Qt::KeypadModifier;
  if (modifiers & (Qt::MetaModifier | Qt::AltModifier)) return std::nullopt;
  const bool command = modifiers.testFlag(Qt::ControlModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  const char letter = letterOf(key);

  // 4: zoom, with Ctrl only; "+" and "=" whatever Shift does.
  if (command) {
    if (key == Qt::Key_Plus || key == Qt::Key_Equal) return S::zoomIn;
    if (key == Qt::Key_Minus && !shift) return S::zoomOut;
    if (key == Qt::Key_0 && !shift) return S::resetZoom;
  }
  // 5: A selects the chunk under the playhead, Ctrl+A adds it; also while playing.
  if (letter == 'a' && !shift) return command ? S::addChunkAtPlayheadToSelection : S::selectChunkAtPlayhead;
  // 6: while playing only Space acts.
  if (guards.isPlaying) {
    if (command || shift) return std::nullopt;
    return key == Qt::Key_Space ? std::optional(S::togglePlayback) : std::nullopt;
  }
  // 7: Ctrl with a letter.
  if (command) {
    if (const auto shortcut = withCommand(letter, shift)) return shortcut;
  }
  // 8: keys by code.
  bool decided = false;
  const auto shortcut = byKeyCode(key, command, shift, guards, decided);
  if (decided) return shortcut;
  // 9: plain letters.
  if (command || shift || letter == 0) return std::nullopt;
  return byLetter(letter, guards);
}

}  // namespace vorna
