#include "capture/portal/KGlobalAccelShortcuts.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <algorithm>

namespace vorna::portal {

namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");
const QString kPath = QStringLiteral("/kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponent = QStringLiteral("org.kde.kglobalaccel.Component");

// setShortcut's flags: the action is present (its keys reach it), and the keys asked for are
// set as they are, not replaced by ones the desktop kept from an earlier run.
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;

QString actionName(GlobalShortcutAction action) {
  return action == GlobalShortcutAction::record ? QStringLiteral("record") : QStringLiteral("pause");
}

QString actionDescription(GlobalShortcutAction action) {
  return action == GlobalShortcutAction::record ? QStringLiteral("Record") : QStringLiteral("Pause (ends the take)");
}

QString keysText(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

// The service takes a combination as Qt's key and modifiers in one integer, and only the first
// combination of a sequence is a global shortcut.
QList<int> keyCodes(const QKeySequence& keys) {
  if (keys.isEmpty()) return {};
  return {keys[0].toCombined()};
}

}  // namespace

KGlobalAccelShortcuts::KGlobalAccelShortcuts(QDBusConnection bus, QString componentName)
    : bus_(std::move(bus)), componentName_(std::move(componentName)) {}

KGlobalAccelShortcuts::~KGlobalAccelShortcuts() {
  if (!componentPath_.isEmpty()) {
    bus_.disconnect(kService, componentPath_, kComponent, QStringLiteral("globalShortcutPressed"), this,
                    SLOT(handlePressed(QString, QString, qlonglong)));
  }
  for (GlobalShortcutAction action : registered_) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("setInactive"));
    call << actionID(action);
    bus_.asyncCall(call);
  }
}

bool KGlobalAccelShortcuts::isOn(const QDBusConnection& bus) {
  const QDBusConnectionInterface* names = bus.interface();
  if (names == nullptr) return false;
  const QDBusReply<QString> service = names->serviceOwner(kService);
  const QDBusReply<QString> compositor = names->serviceOwner(QStringLiteral("org.kde.KWin"));
  return service.isValid() && compositor.isValid() && service.value() == compositor.value();
}

QString KGlobalAccelShortcuts::reach() const {
  return QStringLiteral(
      "These keys start and end a take while another app is in front. The desktop keeps them "
      "in its own shortcut settings too.");
}

QStringList KGlobalAccelShortcuts::actionID(GlobalShortcutAction action) const {
  return {componentName_, actionName(action), QStringLiteral("Vorna"), actionDescription(action)};
}

void KGlobalAccelShortcuts::bind(const std::vector<GlobalShortcut>& shortcuts) {
  // Every action's keys are cleared first, so that keys moving from one action to the other
  // are never found held by the other.
  for (GlobalShortcutAction action : registered_) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("setShortcut"));
    call << actionID(action) << QVariant::fromValue(QList<int>{}) << (kSetPresent | kNoAutoloading);
    bus_.call(call);
  }
  states_.clear();
  for (const GlobalShortcut& shortcut : shortcuts) states_.push_back(bindOne(shortcut));

  if (componentPath_.isEmpty() && !registered_.empty()) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("getComponent"));
    call << componentName_;
    const QDBusReply<QDBusObjectPath> path = bus_.call(call);
    if (path.isValid()) {
      componentPath_ = path.value().path();
      bus_.connect(kService, componentPath_, kComponent, QStringLiteral("globalShortcutPressed"), this,
                   SLOT(handlePressed(QString, QString, qlonglong)));
    }
  }
  emit statesChanged();
}

GlobalShortcutState KGlobalAccelShortcuts::bindOne(const GlobalShortcut& shortcut) {
  GlobalShortcutState state{shortcut.action, shortcut.keys, false, {}};
  const QString unreachable = QStringLiteral("The desktop's global shortcuts cannot be reached.");
  QDBusMessage registration = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("doRegister"));
  registration << actionID(shortcut.action);
  if (bus_.call(registration).type() == QDBusMessage::ErrorMessage) {
    state.problem = unreachable;
    return state;
  }
  if (std::find(registered_.begin(), registered_.end(), shortcut.action) == registered_.end())
    registered_.push_back(shortcut.action);

  const QList<int> wanted = keyCodes(shortcut.keys);
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("setShortcut"));
  call << actionID(shortcut.action) << QVariant::fromValue(wanted) << (kSetPresent | kNoAutoloading);
  const QDBusReply<QList<int>> given = bus_.call(call);
  if (!given.isValid()) {
    state.problem = unreachable;
    return state;
  }
  if (wanted.isEmpty()) return state;
  state.isBound = given.value().contains(wanted.front());
  if (state.isBound) return state;

  QDBusMessage available =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("isGlobalShortcutAvailable"));
  available << wanted.front() << componentName_;
  const QDBusReply<bool> isAvailable = bus_.call(available);
  state.problem = isAvailable.isValid() && !isAvailable.value()
                      ? QStringLiteral("Another app already uses %1.").arg(keysText(shortcut.keys))
                      : QStringLiteral("The desktop did not give %1 to %2.")
                            .arg(keysText(shortcut.keys), globalShortcutActionName(shortcut.action));
  return state;
}

void KGlobalAccelShortcuts::handlePressed(const QString& component, const QString& action, qlonglong) {
  if (component != componentName_) return;
  for (const GlobalShortcutState& state : states_) {
    if (state.isBound && action == actionName(state.action)) emit activated(state.action);
  }
}

}  // namespace vorna::portal
