#pragma once

// The timeline's keyboard shortcuts see the keys of the view's whole window before its
// widgets do, so that Space or a letter acts on the timeline wherever the focus sits. An
// application event filter that offers each key press to a handler and consumes the event
// only when the handler took it.
//
// Keys are never offered while a text field of any kind has the focus (QLineEdit, QTextEdit,
// QPlainTextEdit, QAbstractSpinBox, an editable QComboBox), while a modal dialog, a popup or
// a sheet inside the window (InWindowSheet.hpp) is open, while the host screen shows an overlay over the timeline (a
// dialog card drawn inside the window, which Qt does not count as modal), or when they are aimed at another window:
// typing a name or answering a dialog must never cut or delete timeline content.
//
// Nor is a key offered that the focused control takes itself (focusedControlTakesKey): Space,
// Return or an arrow on a focused button, slider or list presses or moves that control, as
// it does on every screen. The timeline area takes no such key, so there the timeline's
// shortcuts all apply; letters, Delete and Escape, which no control takes, reach the
// timeline wherever the focus sits.
//
// The filter also sees ShortcutOverride, the event by which Qt asks whether the focused
// widget wants a key before a QShortcut or a menu's shortcut gets it: a key the handler
// would take is claimed there, so no such shortcut fires (Ctrl+Q trims the timeline and does
// not quit while the timeline is editable), and the handler acts on it at the KeyPress that
// follows, which is swallowed. A key it would not take goes on to the window's shortcuts.
// Main thread only.

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace vorna {

// Whether `control`, holding the focus, acts on the unmodified key itself: Space, Return and
// Enter press a button, arrows move among the buttons of a one-of-several group (an
// auto-exclusive radio button), arrows, Page Up/Down, Home and End move a slider, a list or
// a combo box, which Space and Return also open or pick from. Any key with Ctrl, Shift, Alt
// or Meta is no control's.
bool focusedControlTakesKey(const QWidget& control, const QKeyEvent& event);

// Decides and acts on key-down events.
class TimelineKeyHandler {
 public:
  virtual ~TimelineKeyHandler() = default;
  // Whether the key is a timeline shortcut now; changes nothing.
  virtual bool takesKey(const QKeyEvent& event) const = 0;
  // Acts on one key-down event; true when the key was a timeline shortcut that it handled.
  virtual bool handleKeyDown(const QKeyEvent& event) = 0;
};

class TimelineKeyboardMonitor final : public QObject {
  Q_OBJECT
 public:
  // Watches the keys of `view`'s window; `handler` may be null (no key is taken).
  explicit TimelineKeyboardMonitor(QWidget& view, QObject* parent = nullptr);
  ~TimelineKeyboardMonitor() override;

  void setHandler(TimelineKeyHandler* handler) { handler_ = handler; }

  // Installs the filter on the application; does nothing when it is installed already.
  void install();
  // Removes it; does nothing when it is not installed.
  void remove();
  bool isInstalled() const { return installed_; }

  // Set by the host screen while an in-window overlay covers the timeline; no key is
  // offered meanwhile.
  void setOverlayShown(bool shown) { overlayShown_ = shown; }
  bool isOverlayShown() const { return overlayShown_; }

  // Whether a key aimed at `receiver` may be offered to the handler now, whatever the key.
  bool mayOfferKeyTo(QObject* receiver) const;
  // The same for this key: not when the focused control takes it.
  bool mayOfferKeyTo(QObject* receiver, const QKeyEvent& event) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& view_;
  TimelineKeyHandler* handler_ = nullptr;
  bool installed_ = false;
  bool overlayShown_ = false;
};

}  // namespace vorna
