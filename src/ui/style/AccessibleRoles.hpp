#pragma once

// What assistive technology reads of the interface beyond Qt's own interfaces.
//
// - A plain QWidget is a filler to Qt's accessibility; `setAccessibleRole` gives a custom
//   widget the role it acts as (a project card is a button, a status capsule a status bar).
//   Its name is its accessible name, else the text of a QLabel; a checkable button keeps its
//   checked state.
// - `setAccessibleChoiceGroup` makes a widget a named group of one-of-several choices: each
//   checkable button directly inside it reads as a radio button, checked when chosen, with a
//   press action, so a screen reader says "75%, radio button, checked, 3 of 5" in its group.
// - `setAccessibleStatus` names a status text (role status bar, or alert for a warning) and
//   says every new text through the window's announcer (Announcer.hpp), so that a screen
//   reader's user hears it wherever the focus is.
// - The application's accessible root lists the open popups among its windows, which Qt's
//   own root leaves out: a popover's content is then in the tree while it is open, as a
//   dialog's is. A popover (Qt::Popup) given the dialog role reads as a dialog.
// - A top-level window is active to assistive technology only while it has the keyboard
//   focus: while a popover holds it, the window is not told activated again.
//
// - A control that becomes enabled or disabled only because its section did is not told to
//   assistive technology one by one: the section's change is (a burst of such events drowns
//   a screen reader).
// - The name, description and value changes of a widget without the focus are told once
//   `kUnfocusedChangePause` at most, the latest at the pause's end: a bar or a clock that
//   counts on by itself floods no screen reader. The focused widget's are told at once.
//
// `installVornaAccessibility` installs the interface factory and the event handler on the
// application once (the application style installs it); every later call does nothing.
// Main thread only.

#include <QAccessible>
#include <QString>
#include <chrono>

class QApplication;
class QWidget;

namespace vorna {

inline constexpr std::chrono::milliseconds kUnfocusedChangePause{2000};

void installVornaAccessibility(QApplication& application);

// The role `widget`'s interface takes from now on; set before the interface is first asked
// for (at construction).
void setAccessibleRole(QWidget& widget, QAccessible::Role role);

// Marks `group` as a group of one-of-several choices, named `name` (none: its accessible
// name as it is). Set at construction, before the interfaces are asked for.
void setAccessibleChoiceGroup(QWidget& group, const QString& name = {});

enum class AccessibleStatusKind { status, alert };

// Names `widget` by `text` as a status or an alert, and sends a name change when the text
// differs from the name it had.
void setAccessibleStatus(QWidget& widget, const QString& text,
                         AccessibleStatusKind kind = AccessibleStatusKind::status);

}  // namespace vorna
