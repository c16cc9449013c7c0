/*
 * Gives the app's two actions global keys through KDE's shortcut service over D-Bus and turns the
 * service's press signal into `activated`. `bind` resets the states and starts the coroutine
 * `rebind`, which clears the keys of actions registered earlier, hands each action to `bindOne`,
 * subscribes to the press signal and then publishes the new states together. Control returns to
 * the event loop at the awaits, so a newer `bind` or the destructor can come in between. Each step
 * therefore checks after its await that its generation is still the newest before it touches the
 * object.
 */
#include "capture/portal/KGlobalAccelShortcuts.hpp"

#include <qcoro/qcorodbuspendingcall.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QPointer>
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

// The name goes out in `actionID` and comes back in the press signal, where `handlePressed`
// compares it, so both sides must use this one function.
QString actionName(GlobalShortcutAction action) {
  return action == GlobalShortcutAction::record ? QStringLiteral("record") : QStringLiteral("pause");
}

QString actionDescription(GlobalShortcutAction action) {
  return action == GlobalShortcutAction::record ? QStringLiteral("Record") : QStringLiteral("Pause (ends the take)");
}

QString keysText(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

QString unreachableText() { return QStringLiteral("The desktop's global shortcuts cannot be reached."); }

// The service gave no answer in time (or its connection ended before it did).
bool unanswered(const QDBusMessage& answer) {
  if (answer.type() != QDBusMessage::ErrorMessage) return false;
  const QString error = answer.errorName();
  // Only these errors count as silence and end the whole bind. Another error is still an answer:
  // `bindOne` reports it for its one action and the next action is tried.
  return error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
         error == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
         error == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

// An answer without arguments does not count, because callers go on to read `arguments().front()`.
bool replied(const QDBusMessage& answer) {
  return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty();
}

// The service takes a combination as Qt's key and modifiers in one integer, and only the first
// combination of a sequence is a global shortcut.
QList<int> keyCodes(const QKeySequence& keys) {
  if (keys.isEmpty()) return {};
  // Ctrl+Alt+R, for example, becomes 0x04000000 | 0x08000000 | 0x52 = 0x0C000052.
  return {keys[0].toCombined()};
}

}  // namespace

KGlobalAccelShortcuts::KGlobalAccelShortcuts(QDBusConnection bus, QString componentName,
                                             std::chrono::milliseconds answerWait)
    : bus_(std::move(bus)), componentName_(std::move(componentName)), answerWait_(answerWait) {}

KGlobalAccelShortcuts::~KGlobalAccelShortcuts() {
  // A bind still on the way finds itself overtaken and asks nothing more.
  ++generation_;
  // The path is stored together with the signal connection, so an empty path means there is
  // nothing to disconnect.
  if (!componentPath_.isEmpty()) {
    bus_.disconnect(kService, componentPath_, kComponent, QStringLiteral("globalShortcutPressed"), this,
                    SLOT(handlePressed(QString, QString, qlonglong)));
  }
  // Sent without waiting for answers, since nobody is left to receive them.
  for (GlobalShortcutAction action : registered_) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("setInactive"));
    call << actionID(action);
    bus_.asyncCall(call);
  }
}

bool KGlobalAccelShortcuts::isOn(const QDBusConnection& bus) {
  // Both questions go to the bus itself, which answers at once, never to the services.
  const QDBusConnectionInterface* names = bus.interface();
  if (names == nullptr) return false;
  const QDBusReply<QString> service = names->serviceOwner(kService);
  const QDBusReply<QString> compositor = names->serviceOwner(QStringLiteral("org.kde.KWin"));
  // Each name resolves to the unique bus name of its owner, such as ":1.23". Equal owners mean
  // that one connection, KWin's, holds both names; a name without an owner gives an invalid reply.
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
  ++generation_;
  states_.clear();
  for (const GlobalShortcut& shortcut : shortcuts)
    states_.push_back(GlobalShortcutState{shortcut.action, shortcut.keys, false, {}});
  // The coroutine runs on after its task is dropped. With an empty list and nothing registered it
  // has no question to ask and emits `statesChanged` before `bind` returns.
  static_cast<void>(rebind(generation_, shortcuts));
}

// The call and a copy of the connection live in the coroutine's frame, because the object may go
// while the answer is on its way. No member is read after the await.
QCoro::Task<QDBusMessage> KGlobalAccelShortcuts::ask(QDBusMessage call) {
  QDBusConnection bus = bus_;
  co_return co_await bus.asyncCall(call, static_cast<int>(answerWait_.count()));
}

QCoro::Task<> KGlobalAccelShortcuts::rebind(std::uint64_t generation, std::vector<GlobalShortcut> shortcuts) {
  const QPointer<KGlobalAccelShortcuts> self(this);
  // `self` is tested first, as `isCurrent` reads a member of an object that may be gone.
  // `unreachable` writes members too, so it may run only after this check has passed.
  const auto current = [&] { return self && self->isCurrent(generation); };
  const auto unreachable = [&] {
    states_.clear();
    for (const GlobalShortcut& shortcut : shortcuts)
      states_.push_back(GlobalShortcutState{shortcut.action, shortcut.keys, false, unreachableText()});
    emit statesChanged();
  };

  // Every action's keys are cleared first, so that keys moving from one action to the other
  // are never found held by the other.
  const std::vector<GlobalShortcutAction> registered = registered_;
  // Say record and pause swap keys: record's new combination would still belong to pause when it
  // is asked for, and be refused. On a first bind nothing is registered and the loop is skipped.
  for (GlobalShortcutAction action : registered) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("setShortcut"));
    call << actionID(action) << QVariant::fromValue(QList<int>{}) << (kSetPresent | kNoAutoloading);
    const QDBusMessage cleared = co_await ask(call);
    if (!current()) co_return;
    if (unanswered(cleared)) {
      unreachable();
      co_return;
    }
  }

  std::vector<GlobalShortcutState> states;
  for (const GlobalShortcut& shortcut : shortcuts) {
    const std::optional<GlobalShortcutState> state = co_await bindOne(generation, shortcut);
    // `bindOne` returns nothing both when overtaken and when unanswered. Testing `current` first
    // tells them apart, so that an overtaken bind leaves the newer one's states alone.
    if (!current()) co_return;
    if (!state) {
      unreachable();
      co_return;
    }
    states.push_back(*state);
  }

  // The component is looked up once an action is registered under it, and its path is kept for
  // later binds. A failed lookup leaves the path empty, so the next bind asks again.
  if (componentPath_.isEmpty() && !registered_.empty()) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("getComponent"));
    call << componentName_;
    const QDBusMessage path = co_await ask(call);
    if (!current()) co_return;
    if (replied(path) && componentPath_.isEmpty()) {
      componentPath_ = qdbus_cast<QDBusObjectPath>(path.arguments().front()).path();
      bus_.connect(kService, componentPath_, kComponent, QStringLiteral("globalShortcutPressed"), this,
                   SLOT(handlePressed(QString, QString, qlonglong)));
    }
  }
  states_ = std::move(states);
  emit statesChanged();
}

QCoro::Task<std::optional<GlobalShortcutState>> KGlobalAccelShortcuts::bindOne(std::uint64_t generation,
                                                                               GlobalShortcut shortcut) {
  GlobalShortcutState state{shortcut.action, shortcut.keys, false, {}};
  if (!isAllowedGlobalShortcut(shortcut.keys)) {
    state.problem = globalShortcutWithoutModifierProblem(shortcut.keys);
    co_return state;
  }
  const QPointer<KGlobalAccelShortcuts> self(this);
  const auto current = [&] { return self && self->isCurrent(generation); };

  QDBusMessage registration = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("doRegister"));
  registration << actionID(shortcut.action);
  const QDBusMessage registered = co_await ask(registration);
  if (!current() || unanswered(registered)) co_return std::nullopt;
  if (registered.type() == QDBusMessage::ErrorMessage) {
    state.problem = unreachableText();
    co_return state;
  }
  // Recorded before the keys are set, so that the action is cleared by the next bind and made
  // inactive at the end even if setting them fails. A repeated bind adds no duplicate.
  if (std::find(registered_.begin(), registered_.end(), shortcut.action) == registered_.end())
    registered_.push_back(shortcut.action);

  const QList<int> wanted = keyCodes(shortcut.keys);
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("setShortcut"));
  call << actionID(shortcut.action) << QVariant::fromValue(wanted) << (kSetPresent | kNoAutoloading);
  const QDBusMessage given = co_await ask(call);
  if (!current() || unanswered(given)) co_return std::nullopt;
  if (!replied(given)) {
    state.problem = unreachableText();
    co_return state;
  }
  // No keys were wanted: the call above has cleared the action, and being unbound is no problem to
  // report.
  if (wanted.isEmpty()) co_return state;
  // The service answers with the keys the action now holds, so the wanted one missing from that
  // list means it was not given.
  state.isBound = qdbus_cast<QList<int>>(given.arguments().front()).contains(wanted.front());
  if (state.isBound) co_return state;

  QDBusMessage available =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("isGlobalShortcutAvailable"));
  available << wanted.front() << componentName_;
  const QDBusMessage isAvailable = co_await ask(available);
  if (!current() || unanswered(isAvailable)) co_return std::nullopt;
  // This answer only selects the wording; an error or a "yes, available" leads to the general
  // text.
  state.problem = replied(isAvailable) && !isAvailable.arguments().front().toBool()
                      ? QStringLiteral("Another app already uses %1.").arg(keysText(shortcut.keys))
                      : QStringLiteral("The desktop did not give %1 to %2.")
                            .arg(keysText(shortcut.keys), globalShortcutActionName(shortcut.action));
  co_return state;
}

void KGlobalAccelShortcuts::handlePressed(const QString& component, const QString& action, qlonglong) {
  if (component != componentName_) return;
  for (const GlobalShortcutState& state : states_) {
    // While a bind is under way every state is unbound, so presses are ignored until its result is
    // in.
    if (state.isBound && action == actionName(state.action)) emit activated(state.action);
  }
}

}  // namespace vorna::portal
