#include "ui/style/AccessibleParts.hpp"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace vorna {

namespace {

const char* const kPartsProperty = "vornaAccessibleParts";
// How often the changed descriptions of unfocused parts are told, at most.
constexpr std::chrono::milliseconds kDescriptionInterval{4000};

// The parts of one widget and the interfaces made for them; a child of the widget, so it
// goes with it and takes the interfaces along.
class PartsRegistry final : public QObject {
 public:
  PartsRegistry(QWidget& widget, QAccessible::Role role, AccessiblePartsSource source, QWidget* repainted)
      : QObject(&widget), widget_(widget), role_(role), source_(std::move(source)) {
    widget.installEventFilter(this);
    if (repainted != nullptr && repainted != &widget) repainted->installEventFilter(this);
    describeLater_.setSingleShot(true);
    describeLater_.setInterval(kDescriptionInterval);
    connect(&describeLater_, &QTimer::timeout, this, [this] { tellDescriptions(); });
  }
  ~PartsRegistry() override {
    for (const auto& [key, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    for (QAccessible::Id id : leaving_) QAccessible::deleteAccessibleInterface(id);
  }

  QWidget& widget() const { return widget_; }
  QAccessible::Role role() const { return role_; }
  void setActionHandler(AccessiblePartActionHandler handler) { actionHandler_ = std::move(handler); }
  // Does `action` of the part keyed `key` when the part lists it now.
  void doAction(const QString& key, const QString& action) {
    const std::optional<AccessiblePart> found = part(key);
    if (!found || !found->actions.contains(action) || !actionHandler_) return;
    const AccessiblePartActionHandler handler = actionHandler_;  // the call may replace it
    handler(key, action);
  }

  const std::vector<AccessiblePart>& parts() {
    observed_ = true;
    if (stale_) refresh();
    return parts_;
  }
  int indexOf(const QString& key) {
    const std::vector<AccessiblePart>& all = parts();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].key == key) return static_cast<int>(i);
    return -1;
  }
  // A copy: a later refresh replaces the list.
  std::optional<AccessiblePart> part(const QString& key) {
    const int index = indexOf(key);
    if (index < 0) return std::nullopt;
    return parts_[static_cast<std::size_t>(index)];
  }
  QAccessibleInterface* interfaceAt(int index);
  QAccessibleInterface* interfaceOf(const QString& key);

  void update();

 protected:
  // The descriptions that changed since they were last told, of the parts still there.
  void tellDescriptions() {
    for (const QString& key : std::exchange(describedLater_, {})) {
      if (!ids_.contains(key) || indexOf(key) < 0) continue;
      QAccessibleEvent event(interfaceOf(key), QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&event);
    }
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Paint:
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::Hide:
        stale_ = true;
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Asks the source again; the interfaces of parts that went leave one turn later.
  void refresh() {
    parts_ = source_();
    stale_ = false;
    std::set<QString> keys;
    for (const AccessiblePart& part : parts_) keys.insert(part.key);
    bool left = false;
    for (auto it = ids_.begin(); it != ids_.end();) {
      if (keys.contains(it->first)) {
        ++it;
        continue;
      }
      leaving_.push_back(it->second);
      it = ids_.erase(it);
      left = true;
    }
    if (left) {
      QTimer::singleShot(0, this, [this] {
        for (QAccessible::Id id : std::exchange(leaving_, {})) QAccessible::deleteAccessibleInterface(id);
      });
    }
  }

  QWidget& widget_;
  QAccessible::Role role_;
  AccessiblePartsSource source_;
  AccessiblePartActionHandler actionHandler_;
  std::vector<AccessiblePart> parts_;
  bool stale_ = true;
  bool observed_ = false;  // read by assistive technology once at least
  std::map<QString, QAccessible::Id> ids_;
  std::vector<QAccessible::Id> leaving_;
  // Parts whose description changed and is yet to be told (see update).
  std::set<QString> describedLater_;
  QTimer describeLater_;
};

// What of `widget` its window shows, in the widget's coordinates: its rectangle cut by those
// of its ancestors; empty while it is hidden.
QRect shownRect(const QWidget& widget) {
  if (!widget.isVisible()) return {};
  QRect shown = widget.rect();
  QPoint offset;  // the widget's origin in the current ancestor's coordinates
  for (const QWidget* w = &widget; !w->isWindow() && w->parentWidget() != nullptr; w = w->parentWidget()) {
    offset += w->pos();
    shown &= w->parentWidget()->rect().translated(-offset);
  }
  return shown;
}

PartsRegistry* registryOf(const QWidget& widget) {
  return static_cast<PartsRegistry*>(widget.property(kPartsProperty).value<QObject*>());
}

// One part: it reads its registry's current list on every question, by key.
class PartInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  PartInterface(PartsRegistry& registry, QString key) : registry_(&registry), key_(std::move(key)) {}

  const QString& key() const { return key_; }

  bool isValid() const override { return current().has_value(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return registry_ ? registry_->widget().window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return registry_ ? QAccessible::queryAccessibleInterface(&registry_->widget()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    const std::optional<AccessiblePart> part = current();
    if (!part) return {};
    if (t == QAccessible::Name) return part->name;
    if (t == QAccessible::Description) return part->description;
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type != QAccessible::ActionInterface) return nullptr;
    const std::optional<AccessiblePart> part = current();
    return part && !part->actions.isEmpty() ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    const std::optional<AccessiblePart> part = current();
    return part ? part->actions : QStringList();
  }
  void doAction(const QString& action) override {
    if (registry_) registry_->doAction(key_, action);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  QRect rect() const override {
    const std::optional<AccessiblePart> part = current();
    if (!part) return {};
    return {registry_->widget().mapToGlobal(part->rect.topLeft()), part->rect.size()};
  }
  QAccessible::Role role() const override {
    const std::optional<AccessiblePart> part = current();
    return part ? part->role : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    const std::optional<AccessiblePart> part = current();
    if (!part) {
      state.invisible = true;
      return state;
    }
    const QWidget& widget = registry_->widget();
    state.invisible = !widget.isVisible();
    state.offscreen = !shownRect(widget).intersects(part->rect);
    state.selectable = part->selectable;
    state.selected = part->selected;
    state.focused = part->current && widget.hasFocus();
    state.disabled = !widget.isEnabled();
    return state;
  }

 private:
  std::optional<AccessiblePart> current() const { return registry_ ? registry_->part(key_) : std::nullopt; }

  QPointer<PartsRegistry> registry_;
  QString key_;
};

QAccessibleInterface* PartsRegistry::interfaceOf(const QString& key) {
  if (const auto id = ids_.find(key); id != ids_.end()) return QAccessible::accessibleInterface(id->second);
  auto* iface = new PartInterface(*this, key);
  ids_[key] = QAccessible::registerAccessibleInterface(iface);
  return iface;
}

QAccessibleInterface* PartsRegistry::interfaceAt(int index) {
  const std::vector<AccessiblePart>& all = parts();
  if (index < 0 || index >= static_cast<int>(all.size())) return nullptr;
  return interfaceOf(all[static_cast<std::size_t>(index)].key);
}

void PartsRegistry::update() {
  stale_ = true;
  if (!observed_) return;
  const std::vector<AccessiblePart> before = parts_;
  std::map<QString, QAccessible::Id> known = ids_;
  refresh();
  std::map<QString, const AccessiblePart*> was;
  for (const AccessiblePart& part : before) was[part.key] = &part;
  // Parts that went: their interfaces still answer (invalid) until the next turn.
  for (const auto& [key, id] : known) {
    if (ids_.contains(key)) continue;
    if (QAccessibleInterface* iface = QAccessible::accessibleInterface(id)) {
      QAccessibleEvent event(iface, QAccessible::ObjectDestroyed);
      QAccessible::updateAccessibility(&event);
    }
  }
  const std::vector<AccessiblePart> now = parts_;  // the events may read the parts again
  for (const AccessiblePart& part : now) {
    const auto old = was.find(part.key);
    if (old == was.end()) {
      QAccessibleEvent event(interfaceOf(part.key), QAccessible::ObjectCreated);
      QAccessible::updateAccessibility(&event);
      continue;
    }
    if (!ids_.contains(part.key)) continue;  // never read: nothing to tell
    QAccessibleInterface* iface = interfaceOf(part.key);
    if (old->second->selected != part.selected) {
      QAccessible::State changed;
      changed.selected = true;
      QAccessibleStateChangeEvent event(iface, changed);
      QAccessible::updateAccessibility(&event);
    }
    if (old->second->name != part.name) {
      QAccessibleEvent event(iface, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&event);
    }
    if (old->second->description != part.description) {
      // The focused part's new description is told at once; another's (a chunk growing while
      // a take records) once a while, with its latest value.
      if (part.current && widget_.hasFocus()) {
        QAccessibleEvent event(iface, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
        describedLater_.erase(part.key);
      } else {
        describedLater_.insert(part.key);
        if (!describeLater_.isActive()) describeLater_.start();
      }
    }
  }
  // The keyboard moved to another part while the widget has the focus.
  if (!widget_.hasFocus()) return;
  const AccessiblePart* current = nullptr;
  for (const AccessiblePart& part : now)
    if (part.current) current = &part;
  if (current == nullptr) return;
  const auto old = was.find(current->key);
  if (old != was.end() && old->second->current) return;
  QAccessibleEvent event(interfaceOf(current->key), QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

// The widget, with its own child widgets first and its parts after them.
class PartsWidgetInterface final : public QAccessibleWidget {
 public:
  PartsWidgetInterface(QWidget* widget, PartsRegistry& registry)
      : QAccessibleWidget(widget, registry.role()), registry_(&registry) {}

  int childCount() const override {
    return QAccessibleWidget::childCount() + (registry_ ? static_cast<int>(registry_->parts().size()) : 0);
  }
  QAccessibleInterface* child(int index) const override {
    const int own = QAccessibleWidget::childCount();
    if (index < own) return QAccessibleWidget::child(index);
    return registry_ ? registry_->interfaceAt(index - own) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (const auto* part = dynamic_cast<const PartInterface*>(child)) {
      const int index = registry_ ? registry_->indexOf(part->key()) : -1;
      return index < 0 ? -1 : QAccessibleWidget::childCount() + index;
    }
    return QAccessibleWidget::indexOfChild(child);
  }
  // A part on screen where it is drawn, else the child widget there.
  QAccessibleInterface* childAt(int x, int y) const override {
    if (registry_) {
      const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
      const std::vector<AccessiblePart> parts = registry_->parts();
      // Later parts are drawn over earlier ones.
      for (auto it = parts.rbegin(); it != parts.rend() && shownRect(*widget()).contains(point); ++it)
        if (it->rect.contains(point)) return registry_->interfaceOf(it->key);
    }
    return QAccessibleWidget::childAt(x, y);
  }
  QAccessibleInterface* focusChild() const override {
    if (registry_ && widget()->hasFocus()) {
      for (const AccessiblePart& part : registry_->parts())
        if (part.current) return registry_->interfaceOf(part.key);
    }
    return QAccessibleWidget::focusChild();
  }

 private:
  QPointer<PartsRegistry> registry_;
};

}  // namespace

void setAccessibleParts(QWidget& widget, QAccessible::Role role, AccessiblePartsSource source, QWidget* repainted) {
  if (PartsRegistry* old = registryOf(widget)) delete old;
  auto* registry = new PartsRegistry(widget, role, std::move(source), repainted);
  widget.setProperty(kPartsProperty, QVariant::fromValue<QObject*>(registry));
  // An interface made before (a name set while assistive technology listens) is dropped, so
  // that the next query makes the one with parts.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
  if (iface != nullptr && dynamic_cast<PartsWidgetInterface*>(iface) == nullptr) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
  }
}

void setAccessiblePartActions(QWidget& widget, AccessiblePartActionHandler handler) {
  if (PartsRegistry* registry = registryOf(widget)) registry->setActionHandler(std::move(handler));
}

void updateAccessibleParts(QWidget& widget) {
  if (PartsRegistry* registry = registryOf(widget)) registry->update();
}

QAccessibleInterface* makeAccessiblePartsInterface(QWidget& widget) {
  PartsRegistry* registry = registryOf(widget);
  return registry != nullptr ? new PartsWidgetInterface(&widget, *registry) : nullptr;
}

}  // namespace vorna
