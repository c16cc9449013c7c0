#include "ui/style/AccessibleRoles.hpp"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <map>
#include <set>

#include "ui/style/AccessibleParts.hpp"
#include "ui/style/Announcer.hpp"

namespace vorna {

namespace {

const char* const kRoleProperty = "vornaAccessibleRole";
const char* const kChoiceGroupProperty = "vornaAccessibleChoiceGroup";

// A checkable button in a group of choices: a radio button that a screen reader can press.
class ChoiceButtonInterface final : public QAccessibleWidget {
 public:
  explicit ChoiceButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

  QString text(QAccessible::Text t) const override {
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty()) text = button()->text();
    if (t == QAccessible::Description && text.isEmpty()) text = button()->toolTip();
    return text;
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = button()->isChecked();
    return state;
  }
  // The widget's own actions (focus) and Press.
  QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      if (button()->isEnabled()) button()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

// A custom widget with the role it was given.
class RoleWidgetInterface final : public QAccessibleWidget {
 public:
  RoleWidgetInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  QString text(QAccessible::Text t) const override {
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty()) {
      if (const auto* label = qobject_cast<const QLabel*>(widget())) text = label->text();
      if (text.isEmpty() && widget()->isWindow()) text = widget()->windowTitle();
    }
    return text;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
      state.checkable = button->isCheckable();
      state.checked = button->isChecked();
    }
    return state;
  }
};

// A top-level window, active to assistive technology while it has the keyboard focus. Qt's
// own says a window is active as long as the application counts it so, also while a popup
// (a popover, which takes the keyboard by its grab) holds the focus; and as the popup takes
// the focus Qt tells the change of the window's active state, which a screen reader reads
// as the window's activation: it would leave the popover for the window while the keys stay
// in the popover.
class WindowInterface final : public QAccessibleWidget {
 public:
  explicit WindowInterface(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const QWindow* focus = QGuiApplication::focusWindow();
    if (state.active && focus != nullptr && focus != widget()->windowHandle()) state.active = false;
    return state;
  }
};

// Every top-level window of the application that is not the desktop, open popups included.
QObjectList topLevelObjects() {
  QObjectList list;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->type() == Qt::Desktop) continue;
    if (window->type() == Qt::Popup && !window->isVisible()) continue;
    if (QAccessibleInterface* root = window->accessibleRoot(); root != nullptr && root->object() != nullptr) {
      list.append(root->object());
    }
  }
  return list;
}

// The application's root, as Qt's own but with popups among its children.
class ApplicationInterface final : public QAccessibleObject {
 public:
  explicit ApplicationInterface(QApplication* application) : QAccessibleObject(application) {}

  QWindow* window() const override { return nullptr; }
  int childCount() const override { return static_cast<int>(topLevelObjects().size()); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr || child->object() == nullptr) return -1;
    return static_cast<int>(topLevelObjects().indexOf(child->object()));
  }
  QAccessibleInterface* parent() const override { return nullptr; }
  QAccessibleInterface* child(int index) const override {
    const QObjectList objects = topLevelObjects();
    if (index < 0 || index >= objects.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(objects.at(index));
  }
  QAccessibleInterface* focusChild() const override {
    if (QWindow* window = QGuiApplication::focusWindow()) return window->accessibleRoot();
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return QGuiApplication::applicationName();
      case QAccessible::Description:
        return QGuiApplication::applicationFilePath();
      default:
        return {};
    }
  }
  QAccessible::Role role() const override { return QAccessible::Application; }
  QAccessible::State state() const override { return {}; }
};

QAccessibleInterface* makeInterface(const QString&, QObject* object) {
  if (object == nullptr) return nullptr;
  if (object == qApp) {
    auto* application = qobject_cast<QApplication*>(object);
    return application != nullptr ? new ApplicationInterface(application) : nullptr;
  }
  if (!object->isWidgetType()) return nullptr;
  if (QAccessibleInterface* parts = makeAccessiblePartsInterface(*static_cast<QWidget*>(object))) return parts;
  if (auto* button = qobject_cast<QAbstractButton*>(object); button != nullptr && button->isCheckable()) {
    const QWidget* parent = button->parentWidget();
    if (parent != nullptr && parent->property(kChoiceGroupProperty).toBool()) return new ChoiceButtonInterface(button);
  }
  const QVariant role = object->property(kRoleProperty);
  auto* widget = static_cast<QWidget*>(object);
  if (!role.isValid()) {
    // A plain top-level window: active while it has the focus.
    if (widget->isWindow() && widget->windowType() == Qt::Window && !qobject_cast<QDialog*>(widget))
      return new WindowInterface(widget);
    return nullptr;
  }
  return new RoleWidgetInterface(widget, static_cast<QAccessible::Role>(role.toInt()));
}

// An interface made before the widget's part was known (Qt makes one as soon as a name or a
// text is set while assistive technology listens) is dropped, so that the next query makes
// the fitting one.
template <typename Fitting>
void dropInterfaceUnless(QWidget& widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
  if (iface != nullptr && dynamic_cast<Fitting*>(iface) == nullptr) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
  }
}

// Gives the buttons of a group of choices their radio button interface once they are complete:
// a button is polished, checkable by then, before it is first shown.
class ChoiceGroupWatcher final : public QObject {
 public:
  explicit ChoiceGroupWatcher(QObject* group) : QObject(group) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildPolished) {
      auto* child = static_cast<QChildEvent*>(event)->child();
      if (auto* button = qobject_cast<QAbstractButton*>(child); button != nullptr && button->isCheckable()) {
        dropInterfaceUnless<ChoiceButtonInterface>(*button);
      }
    }
    return false;
  }
};

// Whether `event` only tells that a widget followed its parent in becoming enabled or
// disabled: disabling a section disables each control in it, and Qt tells each, a burst of a
// hundred or more events that has a screen reader drop what comes next (Orca 43 ignores most
// events while its queue is that long: the countdown and "Recording" went unsaid). The
// change of the section itself is told, and a control's own.
bool followsItsParentsEnabling(QAccessibleEvent* event) {
  if (event->type() != QAccessible::StateChanged) return false;
  QAccessible::State changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
  if (!changed.disabled) return false;
  changed.disabled = false;
  const QAccessible::State none;
  if (std::memcmp(&changed, &none, sizeof changed) != 0) return false;
  const auto* widget = qobject_cast<const QWidget*>(event->object());
  if (widget == nullptr || widget->isWindow() || widget->parentWidget() == nullptr) return false;
  return widget->parentWidget()->isEnabled() == widget->isEnabled();
}

void tellBridge(QAccessibleEvent* event) {
  QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
  if (QPlatformAccessibility* bridge = integration != nullptr ? integration->accessibility() : nullptr)
    bridge->notifyAccessibilityUpdate(event);
}

// The name, description and value changes of widgets without the focus, told once a pause at
// most for each widget: what counts on by itself (a progress bar and its percent during an
// export, a clock while a take records) would otherwise send tens of events a second, and a
// screen reader whose queue grows long drops what comes next (Orca 43 drops name changes and
// "showing" events, the announcements among them, past a hundred queued). A screen reader
// reads the value when it handles the event, so the change held back is told once, at the
// end of the pause, and it reads the latest. The focused widget's changes are told at once.
class UnfocusedChanges final : public QObject {
 public:
  static constexpr qint64 kPauseMs = kUnfocusedChangePause.count();

  static UnfocusedChanges& instance() {
    static QPointer<UnfocusedChanges> changes;
    if (!changes) changes = new UnfocusedChanges(QCoreApplication::instance());
    return *changes;
  }

  // Whether `event` was held back or dropped (told later, or told already within the pause).
  bool holdBack(QAccessibleEvent* event) {
    const QAccessible::Event type = event->type();
    if (type != QAccessible::NameChanged && type != QAccessible::DescriptionChanged &&
        type != QAccessible::ValueChanged)
      return false;
    auto* widget = qobject_cast<QWidget*>(event->object());
    if (widget == nullptr || event->child() >= 0 || widget->hasFocus()) return false;
    const qint64 now = clock_.elapsed();
    auto [it, added] = widgets_.try_emplace(widget);
    Widget& entry = it->second;
    if (added) {
      connect(widget, &QObject::destroyed, this, [this, widget] { widgets_.erase(widget); });
      entry.widget = widget;
    }
    entry.lastTold.try_emplace(type, -kPauseMs);
    if (now - entry.lastTold[type] >= kPauseMs && !entry.held.contains(type)) {
      entry.lastTold[type] = now;
      return false;
    }
    entry.held.insert(type);
    if (!timer_.isActive()) timer_.start();
    return true;
  }

 private:
  struct Widget {
    QPointer<QWidget> widget;
    std::map<QAccessible::Event, qint64> lastTold;
    std::set<QAccessible::Event> held;
  };

  explicit UnfocusedChanges(QObject* parent) : QObject(parent) {
    clock_.start();
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, &UnfocusedChanges::tellDue);
  }

  void tellDue() {
    const qint64 now = clock_.elapsed();
    bool waiting = false;
    for (auto& [object, entry] : widgets_) {
      for (auto type = entry.held.begin(); type != entry.held.end();) {
        if (now - entry.lastTold[*type] < kPauseMs || !entry.widget) {
          waiting = waiting || entry.widget;
          ++type;
          continue;
        }
        entry.lastTold[*type] = now;
        tell(*entry.widget, *type);
        type = entry.held.erase(type);
      }
    }
    if (!waiting) timer_.stop();
  }

  static void tell(QWidget& widget, QAccessible::Event type) {
    if (type == QAccessible::ValueChanged) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
      QAccessibleValueInterface* value = iface != nullptr ? iface->valueInterface() : nullptr;
      QAccessibleValueChangeEvent event(&widget, value != nullptr ? value->currentValue() : QVariant());
      tellBridge(&event);
      return;
    }
    QAccessibleEvent event(&widget, type);
    tellBridge(&event);
  }

  QElapsedTimer clock_;
  QTimer timer_;
  std::map<QObject*, Widget> widgets_;
};

// Passes every event on to the platform's bridge (AT-SPI), as Qt does without a handler, but
// for those that `followsItsParentsEnabling`, and the unfocused changes that come too fast.
void passOnToAssistiveTechnology(QAccessibleEvent* event) {
  if (followsItsParentsEnabling(event)) return;
  if (UnfocusedChanges::instance().holdBack(event)) return;
  tellBridge(event);
}

}  // namespace

void installVornaAccessibility(QApplication& application) {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&makeInterface);
  QAccessible::installUpdateHandler(&passOnToAssistiveTechnology);
  // A bridge that started with the application already holds Qt's own root; it asks again
  // once that one is gone.
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&application);
  if (root != nullptr && dynamic_cast<ApplicationInterface*>(root) == nullptr) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(root));
  }
}

void setAccessibleRole(QWidget& widget, QAccessible::Role role) {
  widget.setProperty(kRoleProperty, static_cast<int>(role));
  dropInterfaceUnless<RoleWidgetInterface>(widget);
}

void setAccessibleChoiceGroup(QWidget& group, const QString& name) {
  group.setProperty(kChoiceGroupProperty, true);
  group.installEventFilter(new ChoiceGroupWatcher(&group));
  setAccessibleRole(group, QAccessible::Grouping);
  if (!name.isEmpty()) group.setAccessibleName(name);
}

void setAccessibleStatus(QWidget& widget, const QString& text, AccessibleStatusKind kind) {
  setAccessibleRole(widget, kind == AccessibleStatusKind::alert ? QAccessible::AlertMessage : QAccessible::StatusBar);
  if (widget.accessibleName() == text) return;
  // The first text is what the screen opens with, not news.
  const bool first = widget.accessibleName().isEmpty();
  widget.setAccessibleName(text);
  if (first || !widget.isVisible()) return;
  // A screen reader leaves a name change of an unfocused object unsaid: the window's
  // announcer says it, the summary's dots read as pauses.
  QString spoken = text;
  spoken.replace(QStringLiteral(" \u00B7 "), QStringLiteral(", "));
  announce(widget, spoken);
}

}  // namespace vorna
