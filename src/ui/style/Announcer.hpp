#pragma once

// What changes on screen by itself, told to a screen reader's user: a take's countdown and
// state, a warning that comes during a take, the end of an export, the result of an edit made
// by a key. A screen reader presents a change of the focused control; a change anywhere else
// (a badge's text, a label) it leaves unsaid, so the screens say such changes through an
// announcer, in the words the screen shows.
//
// - `announce` says `text` once, soon: texts announced within one short moment are said
//   together, in their order, as one message; a text equal to the one said last, within a
//   moment, is not said again. An empty text says nothing.
// - Each window of the application has at most one announcer (`setWindowAnnouncer`); a screen
//   finds it through any of its widgets (`announce(widget, text)`), also from a popup, whose
//   parent window's announcer it is. A widget without one announces nothing.
//
// Main thread only. The announcer must outlive its window's registration
// (`setWindowAnnouncer(window, nullptr)` before it goes).

#include <QString>

class QWidget;

namespace vorna {

class Announcer {
 public:
  virtual ~Announcer() = default;
  virtual void announce(const QString& text) = 0;
};

// Registers `announcer` (none: removes it) for `window`'s top-level window.
void setWindowAnnouncer(QWidget& window, Announcer* announcer);

// The announcer of `widget`'s window, or of the window a popup of it opened from; else null.
Announcer* windowAnnouncer(const QWidget& widget);

// Announces `text` through `widget`'s window announcer, if it has one.
void announce(const QWidget& widget, const QString& text);

}  // namespace vorna
