/*
 * Runs tables of key presses through decide, each with its modifiers and guards, and compares the
 * shortcut that comes back. An empty result passes the key on to other handlers, while nothing
 * swallows it without acting. The guard sets start from paused or playing, and a test then flips
 * one guard on its own copy, so a changed result can be traced to that guard. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "ui/timeline/TimelineKeyDecision.hpp"

namespace vorna {
namespace {

using S = TimelineShortcut;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kShift = Qt::ShiftModifier;

// The guards not set here keep their defaults. The rows for C without a range and X without a
// splittable shape rely on those defaults being off.
TimelineKeyGuards paused() {
  TimelineKeyGuards g;
  g.isEditable = true;
  g.timelineHasDuration = true;
  return g;
}
// Built from paused so that the two sets differ in isPlaying alone.
TimelineKeyGuards playing() {
  TimelineKeyGuards g = paused();
  g.isPlaying = true;
  return g;
}

struct Case {
  const char* what;
  int key;
  Qt::KeyboardModifiers modifiers;
  TimelineKeyGuards guards;
  std::optional<S> expected;
};

// Failures are reported at this one line for every table, so the row's text is what identifies it.
// EXPECT_EQ lets the remaining rows run after a failure.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(decide(c.key, c.modifiers, c.guards), c.expected) << c.what;
}

// Most of these keys have a shortcut in the tables below, such as Ctrl+W or Escape, so the empty
// result comes from the guard or the extra modifier. Left steps back a frame, but with Alt or Meta
// it has to pass through.
TEST(TimelineKeyDecision, GuardsAndModifiersThatPassEveryKey) {
  TimelineKeyGuards notEditable = paused();
  notEditable.isEditable = false;
  TimelineKeyGuards sheet = paused();
  sheet.isSheetPresented = true;
  check({
      {"not editable: Space", Qt::Key_Space, {}, notEditable, std::nullopt},
      {"not editable: Ctrl+Q goes to the window's Quit", Qt::Key_Q, kCtrl, notEditable, std::nullopt},
      {"not editable: Ctrl+W", Qt::Key_W, kCtrl, notEditable, std::nullopt},
      {"sheet open: Space", Qt::Key_Space, {}, sheet, std::nullopt},
      {"sheet open: Escape", Qt::Key_Escape, {}, sheet, std::nullopt},
      {"sheet open: a letter", Qt::Key_H, {}, sheet, std::nullopt},
      {"Alt+Left", Qt::Key_Left, Qt::AltModifier, paused(), std::nullopt},
      {"Meta+Left", Qt::Key_Left, Qt::MetaModifier, paused(), std::nullopt},
      {"Ctrl+Alt+Z", Qt::Key_Z, kCtrl | Qt::AltModifier, paused(), std::nullopt},
      {"an unknown key", Qt::Key_unknown, {}, paused(), std::nullopt},
      {"a key without text", Qt::Key_F5, {}, paused(), std::nullopt},
      {"a letter that is no shortcut", Qt::Key_B, {}, paused(), std::nullopt},
      {"a digit", Qt::Key_1, {}, paused(), std::nullopt},
  });
}

// Shift is forgiven for plus, which many keyboard layouts only reach with it, but not for minus or
// 0. The keypad flag must not count as a modifier, and zooming keeps working during playback.
TEST(TimelineKeyDecision, ZoomKeys) {
  check({
      {"Ctrl+=", Qt::Key_Equal, kCtrl, paused(), S::zoomIn},
      {"Ctrl++ typed with Shift", Qt::Key_Plus, kCtrl | kShift, paused(), S::zoomIn},
      {"Ctrl++ on the keypad", Qt::Key_Plus, kCtrl | Qt::KeypadModifier, paused(), S::zoomIn},
      {"Ctrl+-", Qt::Key_Minus, kCtrl, paused(), S::zoomOut},
      {"Ctrl+- on the keypad", Qt::Key_Minus, kCtrl | Qt::KeypadModifier, paused(), S::zoomOut},
      {"Ctrl+Shift+-", Qt::Key_Minus, kCtrl | kShift, paused(), std::nullopt},
      {"Ctrl+0", Qt::Key_0, kCtrl, paused(), S::resetZoom},
      {"Ctrl+Shift+0", Qt::Key_0, kCtrl | kShift, paused(), std::nullopt},
      {"= without Ctrl", Qt::Key_Equal, {}, paused(), std::nullopt},
      {"Ctrl+= while playing", Qt::Key_Equal, kCtrl, playing(), S::zoomIn},
  });
}

// The keys that pass here without a modifier, and Ctrl+Z, all act when paused, so it is isPlaying
// that stops them. Modifiers still count: Shift+Space isn't taken for Space.
TEST(TimelineKeyDecision, WhilePlayingOnlySpaceAAndZoomAct) {
  check({
      {"Space stops", Qt::Key_Space, {}, playing(), S::togglePlayback},
      {"A selects", Qt::Key_A, {}, playing(), S::selectChunkAtPlayhead},
      {"Ctrl+A adds", Qt::Key_A, kCtrl, playing(), S::addChunkAtPlayheadToSelection},
      {"Delete", Qt::Key_Backspace, {}, playing(), std::nullopt},
      {"Left", Qt::Key_Left, {}, playing(), std::nullopt},
      {"Up", Qt::Key_Up, {}, playing(), std::nullopt},
      {"H", Qt::Key_H, {}, playing(), std::nullopt},
      {"Ctrl+Z", Qt::Key_Z, kCtrl, playing(), std::nullopt},
      {"Shift+Space", Qt::Key_Space, kShift, playing(), std::nullopt},
  });
}

// On an empty timeline Space is swallowed rather than passed on. Ctrl turns a step of one frame
// into fifteen, while Shift leaves the arrow without a shortcut. Down goes to the previous chunk
// and Up to the next, which is easy to swap by mistake.
TEST(TimelineKeyDecision, KeysByCode) {
  TimelineKeyGuards empty = paused();
  empty.timelineHasDuration = false;
  check({
      {"Space plays", Qt::Key_Space, {}, paused(), S::togglePlayback},
      {"Space on an empty timeline is swallowed", Qt::Key_Space, {}, empty, S::nothing},
      {"Ctrl+Space", Qt::Key_Space, kCtrl, paused(), std::nullopt},
      {"Backspace deletes", Qt::Key_Backspace, {}, paused(), S::deleteSelection},
      {"Delete deletes", Qt::Key_Delete, {}, paused(), S::deleteSelection},
      {"Shift+Delete", Qt::Key_Delete, kShift, paused(), std::nullopt},
      {"Escape", Qt::Key_Escape, {}, paused(), S::clearSelectionOrRange},
      {"Left", Qt::Key_Left, {}, paused(), S::stepBackOneFrame},
      {"Ctrl+Left", Qt::Key_Left, kCtrl, paused(), S::stepBackFifteenFrames},
      {"Shift+Left", Qt::Key_Left, kShift, paused(), std::nullopt},
      {"Right", Qt::Key_Right, {}, paused(), S::stepForwardOneFrame},
      {"Ctrl+Right", Qt::Key_Right, kCtrl, paused(), S::stepForwardFifteenFrames},
      {"Right on the keypad", Qt::Key_Right, Qt::KeypadModifier, paused(), S::stepForwardOneFrame},
      {"Down", Qt::Key_Down, {}, paused(), S::jumpToPreviousChunkStart},
      {"Up", Qt::Key_Up, {}, paused(), S::jumpToNextChunkStart},
      {"Ctrl+Up", Qt::Key_Up, kCtrl, paused(), std::nullopt},
  });
}

// Qt gives a letter the same key code with and without Shift, so only the modifiers tell Ctrl+Z
// from Ctrl+Shift+Z. Q and W trim the chunk alone and the timeline with Ctrl. A missing condition
// has two outcomes: X falls back to splitting the chunk, while C is swallowed.
TEST(TimelineKeyDecision, LettersWithAndWithoutCtrl) {
  TimelineKeyGuards range = paused();
  range.hasEditRange = true;
  TimelineKeyGuards shape = paused();
  shape.canSplitSelectedShape = true;
  check({
      {"Ctrl+Z", Qt::Key_Z, kCtrl, paused(), S::undo},
      {"Ctrl+Shift+Z", Qt::Key_Z, kCtrl | kShift, paused(), S::redo},
      {"Ctrl+E", Qt::Key_E, kCtrl, paused(), S::openExport},
      {"Ctrl+Shift+E", Qt::Key_E, kCtrl | kShift, paused(), std::nullopt},
      {"Ctrl+G", Qt::Key_G, kCtrl, paused(), S::groupChunks},
      {"Ctrl+Shift+G", Qt::Key_G, kCtrl | kShift, paused(), S::ungroupChunks},
      {"Ctrl+Q", Qt::Key_Q, kCtrl, paused(), S::trimTimelineStart},
      {"Ctrl+Shift+Q", Qt::Key_Q, kCtrl | kShift, paused(), std::nullopt},
      {"Ctrl+W", Qt::Key_W, kCtrl, paused(), S::trimTimelineEnd},
      {"Ctrl+X", Qt::Key_X, kCtrl, paused(), std::nullopt},
      {"Ctrl+H", Qt::Key_H, kCtrl, paused(), std::nullopt},
      {"A", Qt::Key_A, {}, paused(), S::selectChunkAtPlayhead},
      {"Shift+A", Qt::Key_A, kShift, paused(), std::nullopt},
      {"Ctrl+Shift+A", Qt::Key_A, kCtrl | kShift, paused(), std::nullopt},
      {"Q", Qt::Key_Q, {}, paused(), S::trimChunkLeft},
      {"W", Qt::Key_W, {}, paused(), S::trimChunkRight},
      {"X without a splittable shape", Qt::Key_X, {}, paused(), S::splitChunk},
      {"X with one", Qt::Key_X, {}, shape, S::splitShape},
      {"I", Qt::Key_I, {}, paused(), S::setInPoint},
      {"O", Qt::Key_O, {}, paused(), S::setOutPoint},
      {"C without a range is swallowed", Qt::Key_C, {}, paused(), S::nothing},
      {"C with a range", Qt::Key_C, {}, range, S::cutRange},
      {"S", Qt::Key_S, {}, paused(), S::jumpToStart},
      {"E", Qt::Key_E, {}, paused(), S::jumpToEnd},
      {"H", Qt::Key_H, {}, paused(), S::addHighlight},
      {"Shift+H", Qt::Key_H, kShift, paused(), std::nullopt},
  });
}

}  // namespace
}  // namespace vorna
