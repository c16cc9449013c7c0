#pragma once

#include <QKeySequence>
#include <QObject>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vorna {

// What a key pressed while another application is in front asks of Vorna: Record starts a
// take, Pause ends it (as the control center's buttons do).
enum class GlobalShortcutAction { record, pause };

// The keys of one action: one combination (Qt's key and modifiers), or none when the user
// cleared it.
struct GlobalShortcut {
  GlobalShortcutAction action = GlobalShortcutAction::record;
  QKeySequence keys;

  friend bool operator==(const GlobalShortcut&, const GlobalShortcut&) = default;
};

// The defaults: Ctrl+Alt+Shift with a letter, a combination that neither GNOME nor KDE Plasma
// binds by default for these letters (GNOME keeps Ctrl+Alt+Shift+R for its own screen
// recorder, so R is not used).
std::vector<GlobalShortcut> defaultGlobalShortcuts();

// The keys the user chose, from the application's settings (QSettings, group
// "GlobalShortcuts"): the defaults for an action never changed; no keys for one cleared.
std::vector<GlobalShortcut> savedGlobalShortcuts();
// The same, read through `settings` (the application's own settings object, while it lives).
std::vector<GlobalShortcut> savedGlobalShortcuts(const QSettings& settings);
// Keeps `shortcuts` as the user's choice.
void saveGlobalShortcuts(const std::vector<GlobalShortcut>& shortcuts);
// The action's name as the user reads it: "Record", "Pause".
QString globalShortcutActionName(GlobalShortcutAction action);

// A global shortcut takes its combination from every application while Vorna holds it, so it
// is one that no one types as text: with Ctrl, Alt or Super, or a function key (F1 to F35, with
// any modifiers). A letter, a digit or Space alone or with Shift only is never bound: its state
// says why (`globalShortcutWithoutModifierProblem`). No keys (cleared) are allowed.
bool isAllowedGlobalShortcut(const QKeySequence& keys);
// "R alone would take that key from every app. Use it with Ctrl, Alt or Super, or choose a
// function key."
QString globalShortcutWithoutModifierProblem(const QKeySequence& keys);
// The rule in the words of the shortcuts dialog.
QString globalShortcutRuleText();

// How one action's keys fared on the desktop.
struct GlobalShortcutState {
  GlobalShortcutAction action = GlobalShortcutAction::record;
  QKeySequence keys;
  // They reach Vorna while another application is in front.
  bool isBound = false;
  // Why they do not, in plain words ("Another app already uses Ctrl+Alt+Shift+P."); empty
  // while bound, or while the answer is awaited.
  QString problem;
};

// The desktop's way of handing keys to an application that is not in front. Main thread only:
// `bind` is called there, and the signals come there.
//
// `bind` replaces every binding made before; the desktop's answer comes through
// `statesChanged` (at once on X11, when the desktop answered through a portal) and is then
// what `states` gives. A binding another application holds is never dropped in silence: its
// state carries the problem. `activated` comes once per press of a bound combination, whatever
// application is in front.
class GlobalShortcutService : public QObject {
  Q_OBJECT

 public:
  ~GlobalShortcutService() override = default;

  // Whether this desktop lets an application have keys while another one is in front at all.
  // When it does not, `bind` binds nothing and every state says why.
  virtual bool isOffered() const = 0;
  // What the user is told of where the keys work (a sentence or two).
  virtual QString reach() const = 0;
  virtual void bind(const std::vector<GlobalShortcut>& shortcuts) = 0;
  virtual std::vector<GlobalShortcutState> states() const = 0;

 signals:
  void activated(vorna::GlobalShortcutAction action);
  void statesChanged();
};

// The text a desktop without global shortcuts gives the user, where the keys would be.
QString globalShortcutsNotOfferedText();

// The one of this session: a key grab on the X server's root window on X11; on a Wayland
// session KDE's own shortcut service where KWin hosts it, else the GlobalShortcuts portal where
// the desktop offers it, else a service that says none is offered. Opens its connection here.
std::unique_ptr<GlobalShortcutService> makeDesktopGlobalShortcutService();

}  // namespace vorna
