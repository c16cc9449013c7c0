#pragma once

// An audit of what assistive technology meets: a walk of the accessible tree from the
// application's root, as a screen reader walks it, over every visible object. It lists
//
// - unnamed: an interactive object (a control's role, or one that takes the focus) without
//   a name;
// - wrong roles: a one-of-several choice (an auto-exclusive button, or one of three or more
//   checkable buttons of one kind side by side) that is no radio button, a radio button
//   outside a named group, a
//   checkable button that does not say it is checkable, a slider without its value, a focusable
//   object whose role says nothing (a client area, a pane, a group), a dialog or popover
//   window without the dialog role or without a name;
// - unreachable: a visible button or focusable widget of a shown window, or a shown popup,
//   that the walk never met.
//
// It counts the parts it met: objects that are no widget, as a painted canvas's items
// (AccessibleParts.hpp), by the role of the widget they belong to.
//
// Each entry names the object by its role, name and the widget's class and object name, so a
// failure says which control to fix. Main thread only.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vorna::test {

struct AccessibilityAudit {
  int visited = 0;
  int interactive = 0;
  int canvasParts = 0;  // the parts of widgets with the canvas role
  std::vector<std::string> unnamed;
  std::vector<std::string> wrongRoles;
  std::vector<std::string> unreachable;

  bool clean() const { return unnamed.empty() && wrongRoles.empty() && unreachable.empty(); }
};

inline std::string describeAccessible(QAccessibleInterface* iface) {
  // Built in one QString: std::string's operator+ on a literal trips a false -Wrestrict of GCC 12
  // in optimised builds.
  QString text =
      QStringLiteral("role 0x%1 \"%2\"").arg(QString::number(int(iface->role()), 16), iface->text(QAccessible::Name));
  if (QObject* object = iface->object()) {
    text += QStringLiteral(" (") + QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty()) text += QLatin1Char(' ') + object->objectName();
    if (const auto* button = qobject_cast<QAbstractButton*>(object); button && !button->toolTip().isEmpty())
      text += QStringLiteral(" tooltip \"%1\"").arg(button->toolTip());
    text += QLatin1Char(')');
  }
  return text.toStdString();
}

inline bool isControlRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::EditableText:
    case QAccessible::ListItem:
      return true;
    default:
      return false;
  }
}

inline void auditAccessible(QAccessibleInterface* iface, AccessibilityAudit& audit, std::set<QObject*>& met,
                            int depth) {
  if (iface == nullptr || !iface->isValid() || depth > 64) return;
  const QAccessible::State state = iface->state();
  if (state.invisible) return;
  ++audit.visited;
  if (QObject* object = iface->object()) {
    met.insert(object);
  } else if (QAccessibleInterface* parent = iface->parent();
             parent != nullptr && parent->role() == QAccessible::Canvas) {
    ++audit.canvasParts;
  }
  const QAccessible::Role role = iface->role();
  const bool isScrollPart = role == QAccessible::ScrollBar || role == QAccessible::Indicator;
  const bool interactive = !isScrollPart && (isControlRole(role) || state.focusable);
  const std::string what = describeAccessible(iface);
  if (interactive) {
    ++audit.interactive;
    if (iface->text(QAccessible::Name).trimmed().isEmpty()) audit.unnamed.push_back(what);
    if (role == QAccessible::Client || role == QAccessible::Pane || role == QAccessible::Grouping ||
        role == QAccessible::NoRole) {
      audit.wrongRoles.push_back(what + ": takes the focus but its role names no control");
    }
  }
  QObject* object = iface->object();
  if (const auto* button = qobject_cast<QAbstractButton*>(object)) {
    int alike = 0;
    if (button->parentWidget() != nullptr) {
      for (QAbstractButton* sibling :
           button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (sibling->isCheckable() && sibling->metaObject() == button->metaObject()) ++alike;
      }
      // Switches side by side are independent settings, each a check box of its own.
      if (QString::fromLatin1(button->metaObject()->className()).contains(QLatin1String("Switch"))) {
        alike = 0;
      }
    }
    const bool isChoice = button->isCheckable() && (button->autoExclusive() || alike >= 3);
    if (isChoice && role != QAccessible::RadioButton)
      audit.wrongRoles.push_back(what + ": one of several choices, not a radio button");
    if (button->isCheckable() && !state.checkable) audit.wrongRoles.push_back(what + ": its checked state is hidden");
  }
  if (role == QAccessible::RadioButton) {
    QAccessibleInterface* group = iface->parent();
    if (group == nullptr || group->text(QAccessible::Name).trimmed().isEmpty())
      audit.wrongRoles.push_back(what + ": a choice outside a named group");
  }
  if (qobject_cast<QAbstractSlider*>(object) != nullptr &&
      ((role != QAccessible::Slider && role != QAccessible::ScrollBar) || iface->valueInterface() == nullptr)) {
    audit.wrongRoles.push_back(what + ": a slider without its value");
  }
  if (const auto* widget = qobject_cast<QWidget*>(object);
      widget && (qobject_cast<const QDialog*>(widget) || (widget->isWindow() && widget->windowType() == Qt::Popup))) {
    if (role != QAccessible::Dialog && role != QAccessible::PopupMenu)
      audit.wrongRoles.push_back(what + ": a dialog without the dialog role");
    if (iface->text(QAccessible::Name).trimmed().isEmpty()) audit.unnamed.push_back(what + " (a dialog)");
  }
  for (int i = 0; i < iface->childCount(); ++i) auditAccessible(iface->child(i), audit, met, depth + 1);
}

// Walks the tree from the application's root; `shown` are the windows whose controls must
// all be met (the visible top-level widgets, popups included, when empty).
inline AccessibilityAudit auditAccessibleTree(std::vector<QWidget*> shown = {}) {
  AccessibilityAudit audit;
  std::set<QObject*> met;
  auditAccessible(QAccessible::queryAccessibleInterface(qApp), audit, met, 0);
  if (shown.empty()) {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) shown.push_back(window);
  }
  for (QWidget* window : shown) {
    if (!met.count(window)) {
      audit.unreachable.push_back(std::string("window ") + window->metaObject()->className() + " " +
                                  window->windowTitle().toStdString());
      continue;
    }
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      if (!widget->isVisible() || widget->window() != window) continue;
      const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
                           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
      if (control && !met.count(widget)) {
        audit.unreachable.push_back(std::string(widget->metaObject()->className()) + " " +
                                    widget->objectName().toStdString() + " \"" +
                                    widget->accessibleName().toStdString() + "\"");
      }
    }
  }
  return audit;
}

inline std::ostream& operator<<(std::ostream& out, const AccessibilityAudit& audit) {
  out << audit.visited << " objects, " << audit.interactive << " interactive, " << audit.canvasParts
      << " parts of canvases, " << audit.unnamed.size() << " unnamed, " << audit.wrongRoles.size() << " wrong roles, "
      << audit.unreachable.size() << " unreachable";
  for (const auto& [title, list] : {std::pair{"unnamed", &audit.unnamed}, std::pair{"wrong role", &audit.wrongRoles},
                                    std::pair{"unreachable", &audit.unreachable}}) {
    for (const std::string& entry : *list) out << "\n  " << title << ": " << entry;
  }
  return out;
}

}  // namespace vorna::test
