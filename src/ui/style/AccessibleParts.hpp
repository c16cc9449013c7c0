#pragma once

// The parts of a painted widget as assistive technology reads them: a canvas draws its items
// with QPainter, and `setAccessibleParts` makes each item an accessible child of the widget
// (after the widget's own child widgets), with a role, a name, a description, a rectangle and
// a selected state. A screen reader then walks them, reads where they are and hears which is
// selected, as it does for the items of a list.
//
// - The parts are asked of `source` when assistive technology reads them, never before, and
//   again after the widget has repainted, resized or moved: the widget repaints whatever
//   changes what it shows, so a part's rectangle and state are those on screen.
// - A part keeps its interface (and its AT-SPI object) while its key stays among the parts;
//   the interface of a part that went is deleted one turn of the event loop later, so that
//   no pointer handed out in the same turn dangles.
// - `updateAccessibleParts` tells assistive technology what changed since it last read the
//   parts: parts added and removed, a part selected or no longer, a name or a description
//   changed, and the current part (the one the keyboard moved to) when the widget has the
//   focus. The description of a part that has not the focus is told at most every four
//   seconds, with its latest value: a chunk that grows while a take records floods nothing. It does nothing until the
//   parts were first read, so a widget that nobody reads pays only for the call.
// - A part that lists actions has an action interface: assistive technology reads the names
//   and does one, and `setAccessiblePartActions`'s handler does it as the widget's pointer
//   or keys would.
//
// Main thread only.

#include <QAccessible>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAccessibleInterface;
class QWidget;

namespace vorna {

struct AccessiblePart {
  QString key;  // the part's identity while the widget's content changes
  QAccessible::Role role = QAccessible::ListItem;
  QString name;
  QString description;
  QRect rect;  // in the widget's coordinates
  bool selectable = false;
  bool selected = false;
  // The part the keyboard stands on (at most one): focused while the widget has the focus.
  bool current = false;
  // What assistive technology may do to the part, by name (e.g. "Move framing left"); each
  // does something where it is listed.
  QStringList actions;

  friend bool operator==(const AccessiblePart&, const AccessiblePart&) = default;
};

using AccessiblePartsSource = std::function<std::vector<AccessiblePart>()>;
// Does the action named `action` of the part keyed `key`.
using AccessiblePartActionHandler = std::function<void(const QString& key, const QString& action)>;

// Gives `widget` the role `role` and the parts `source` lists, from now on. `repainted` is the
// widget that repaints when the parts change, when it is not `widget` (a scroll area's
// viewport).
void setAccessibleParts(QWidget& widget, QAccessible::Role role, AccessiblePartsSource source,
                        QWidget* repainted = nullptr);

// Has `handler` do the actions `widget`'s parts list; `widget` was given parts before.
void setAccessiblePartActions(QWidget& widget, AccessiblePartActionHandler handler);

// Tells assistive technology what changed among `widget`'s parts (see above).
void updateAccessibleParts(QWidget& widget);

// The interface of a widget given parts, else null: the application's interface factory asks.
QAccessibleInterface* makeAccessiblePartsInterface(QWidget& widget);

}  // namespace vorna
