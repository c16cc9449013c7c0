/*
 * Gives the app's actions global keys through the desktop portal and turns its Activated signal
 * into `activated`. The constructor asks whether the portal offers the interface; a `bind` made
 * before that answer only stores its wishes, and `learnOffer` starts the work later. `rebind`
 * closes the old session, opens a new one, asks for the shortcuts in it and publishes which ones
 * were given. `generation_` lets a newer bind overtake one that is still waiting, and
 * `sessionPath_` names the one session whose signals are passed on.
 */
#include "capture/portal/PortalGlobalShortcuts.hpp"

#include <qcoro/qcorodbuspendingreply.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <memory>

#include "capture/portal/PortalRequest.hpp"

namespace vorna::portal {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// One entry of BindShortcuts' `shortcuts` and of its answer: (sa{sv}).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

// The id is sent with the request, looked up in the portal's answer and compared in
// `handleActivated`, so all three must use this function.
QString shortcutID(GlobalShortcutAction action) {
  return action == GlobalShortcutAction::record ? QStringLiteral("record") : QStringLiteral("pause");
}

QString shortcutDescription(GlobalShortcutAction action) {
  return action == GlobalShortcutAction::record ? QStringLiteral("Record") : QStringLiteral("Pause (ends the take)");
}

QString keysText(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

}  // namespace

}  // namespace vorna::portal

// The macro specialises a Qt template and has to stand outside the namespace, which is why the
// namespace is closed and opened again around it.
Q_DECLARE_METATYPE(vorna::portal::PortalShortcut)

namespace vorna::portal {

namespace {

// The order of the fields makes the D-Bus type (sa{sv}) and must match the reading operator below.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

QString newToken() {
  // Padded to 16 hexadecimal digits: 255 gives "vorna00000000000000ff". Letters and digits alone
  // keep the token valid as a part of an object path.
  return QStringLiteral("vorna%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// The shortcuts of BindShortcuts' answer (a(sa{sv})), by id.
std::vector<PortalShortcut> answeredShortcuts(const QVariant& value) {
  std::vector<PortalShortcut> shortcuts;
  // An answer that lacks the list gives an empty result, and `rebind` then reports each action it
  // asked for as not given.
  if (!value.canConvert<QDBusArgument>()) return shortcuts;
  const auto argument = value.value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    PortalShortcut shortcut;
    argument >> shortcut;
    shortcuts.push_back(std::move(shortcut));
  }
  argument.endArray();
  return shortcuts;
}

}  // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus) : bus_(std::move(bus)) {
  // QtDBus can send the list in BindShortcuts only once both the entry and its list type are
  // registered.
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
  // Connected once for the object's whole life rather than for each session; `handleActivated`
  // sorts out signals of other sessions.
  bus_.connect(kService, kPath, kShortcuts, QStringLiteral("Activated"), this,
               SLOT(handleActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
  static_cast<void>(learnOffer());
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
  bus_.disconnect(kService, kPath, kShortcuts, QStringLiteral("Activated"), this,
                  SLOT(handleActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
  closeSession();
}

QString PortalGlobalShortcuts::reach() const {
  if (!isOffered_) return globalShortcutsNotOfferedText();
  return QStringLiteral(
      "These keys start and end a take while another app is in front. The desktop keeps them "
      "in its own shortcut settings too.");
}

QCoro::Task<void> PortalGlobalShortcuts::learnOffer() {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Get"));
  call << kShortcuts << QStringLiteral("version");
  QPointer<PortalGlobalShortcuts> self(this);
  QDBusPendingReply<QDBusVariant> reply = bus_.asyncCall(call);
  co_await reply;
  if (!self) co_return;
  isOfferKnown_ = true;
  // Only whether the property can be read matters, not its value: an error of any kind counts as
  // not offered.
  isOffered_ = !reply.isError();
  if (!isOffered_) {
    answerNotOffered();
    co_return;
  }
  // Several binds made before the answer lead to this one `rebind`, which uses the newest wishes
  // and generation.
  if (hasWanted_) static_cast<void>(rebind(generation_));
}

// Also runs when no `bind` was made: the states are empty then, but the signal still goes out, and
// `reach` gives the text for a missing offer by that time.
void PortalGlobalShortcuts::answerNotOffered() {
  states_.clear();
  for (const GlobalShortcut& shortcut : wanted_) {
    states_.push_back(GlobalShortcutState{shortcut.action, shortcut.keys, false, globalShortcutsNotOfferedText()});
  }
  emit statesChanged();
}

void PortalGlobalShortcuts::bind(const std::vector<GlobalShortcut>& shortcuts) {
  wanted_ = shortcuts;
  hasWanted_ = true;
  ++generation_;
  states_.clear();
  for (const GlobalShortcut& shortcut : wanted_)
    states_.push_back(GlobalShortcutState{shortcut.action, shortcut.keys, false, {}});
  // `learnOffer` carries on from here once the portal has answered; until then the states read as
  // unbound without a problem.
  if (!isOfferKnown_) return;
  if (!isOffered_) {
    answerNotOffered();
    return;
  }
  static_cast<void>(rebind(generation_));
}

void PortalGlobalShortcuts::closeSession() {
  if (sessionPath_.isEmpty()) return;
  bus_.asyncCall(QDBusMessage::createMethodCall(kService, sessionPath_, kSession, QStringLiteral("Close")));
  // With the path forgotten, `handleActivated` ignores presses of the closed session that are
  // still on their way.
  sessionPath_.clear();
}

QCoro::Task<void> PortalGlobalShortcuts::rebind(std::uint64_t generation) {
  QPointer<PortalGlobalShortcuts> self(this);
  // The connection is shared: a session this bind opened is closed on it also after this
  // object has gone.
  QDBusConnection bus = bus_;
  const auto current = [&] { return self && generation == self->generation_; };
  // The portal lets a session bind its shortcuts only once, so new keys need a new session.
  closeSession();
  // A copy, since a newer `bind` replaces `wanted_` while this one waits.
  const std::vector<GlobalShortcut> wanted = wanted_;
  // Writes members, so it may run only after a check that the object lives and this bind is the
  // newest.
  const auto fail = [&](const QString& problem) {
    states_.clear();
    for (const GlobalShortcut& shortcut : wanted) {
      states_.push_back(GlobalShortcutState{shortcut.action, shortcut.keys, false, problem});
    }
    emit statesChanged();
  };

  QString session;
  {
    auto request = std::make_unique<PortalRequest>(bus_);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kShortcuts, QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), request->token()},
                        {QStringLiteral("session_handle_token"), newToken()}};
    QDBusPendingReply<QDBusObjectPath> reply = bus.asyncCall(call);
    co_await reply;
    // The portal did not take the call, so no session follows that would have to be closed.
    if (reply.isError()) {
      if (current()) fail(QStringLiteral("The desktop's global shortcuts cannot be reached."));
      co_return;
    }
    // The portal opens the session once it has taken the call, and names it only in the
    // request's answer: that answer is awaited also by a bind overtaken meanwhile (or one whose
    // object went), which then closes the session at once.
    const PortalResponse response = co_await request->response();
    session = response.results.value(QStringLiteral("session_handle")).toString();
    if (!current()) {
      if (!session.isEmpty())
        bus.asyncCall(QDBusMessage::createMethodCall(kService, session, kSession, QStringLiteral("Close")));
      co_return;
    }
    // Portal answers use code 0 for success; other codes mean that the user cancelled or the
    // request ended some other way.
    if (response.code != 0 || session.isEmpty()) {
      fail(QStringLiteral("The desktop refused global shortcuts."));
      co_return;
    }
    // From here on `closeSession` looks after the session. If a later step fails, it stays open
    // until the next bind or the destructor closes it.
    sessionPath_ = session;
  }

  QList<PortalShortcut> asked;
  for (const GlobalShortcut& shortcut : wanted) {
    // Left out of the request but not forgotten: the loop at the end gives these shortcuts their
    // states too.
    if (shortcut.keys.isEmpty() || !isAllowedGlobalShortcut(shortcut.keys)) continue;
    // The portable text reads "Ctrl+Alt+R" in every language; the native text is kept for messages
    // to the user.
    asked.push_back(
        PortalShortcut{shortcutID(shortcut.action),
                       {{QStringLiteral("description"), shortcutDescription(shortcut.action)},
                        {QStringLiteral("preferred_trigger"), shortcut.keys.toString(QKeySequence::PortableText)}}});
  }
  auto request = std::make_unique<PortalRequest>(bus_);
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kShortcuts, QStringLiteral("BindShortcuts"));
  // The session handle came as a string in the answer, while this call takes it as an object path,
  // hence the conversion.
  call << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(asked) << QString()
       << QVariantMap{{QStringLiteral("handle_token"), request->token()}};
  QDBusPendingReply<QDBusObjectPath> reply = bus_.asyncCall(call);
  co_await reply;
  // `self` comes first, because `generation_` belongs to an object that may have gone during the
  // await.
  if (!self || generation != generation_) co_return;
  if (reply.isError()) {
    fail(QStringLiteral("The desktop refused the shortcuts: %1").arg(reply.error().message()));
    co_return;
  }
  const PortalResponse response = co_await request->response();
  if (!self || generation != generation_) co_return;
  if (response.code != 0) {
    fail(QStringLiteral("The desktop refused the shortcuts."));
    co_return;
  }
  const std::vector<PortalShortcut> given = answeredShortcuts(response.results.value(QStringLiteral("shortcuts")));
  states_.clear();
  for (const GlobalShortcut& shortcut : wanted) {
    GlobalShortcutState state{shortcut.action, shortcut.keys, false, {}};
    if (!isAllowedGlobalShortcut(shortcut.keys)) {
      state.problem = globalShortcutWithoutModifierProblem(shortcut.keys);
    } else if (!shortcut.keys.isEmpty()) {
      QString trigger;
      for (const PortalShortcut& answer : given) {
        if (answer.id == shortcutID(shortcut.action))
          trigger = answer.properties.value(QStringLiteral("trigger_description")).toString();
      }
      // A description is the sign that the desktop gave a trigger, whichever one it chose. The
      // state still carries the keys that were wished for, even if the desktop's choice differs.
      // Empty keys that pass the check above skip this branch and end unbound without a problem.
      state.isBound = !trigger.isEmpty();
      // The desktop answers only with the triggers it gave: it may hold the combination for
      // something else, or leave the choice to its own shortcut settings.
      if (!state.isBound)
        state.problem = QStringLiteral("The desktop did not give %1 to %2.")
                            .arg(keysText(shortcut.keys), globalShortcutActionName(shortcut.action));
    }
    states_.push_back(state);
  }
  emit statesChanged();
}

void PortalGlobalShortcuts::handleActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                            const QVariantMap&) {
  // The signal covers the portal's sessions in general, so the path must be this object's own;
  // without an open session nothing is passed on.
  if (session.path() != sessionPath_ || sessionPath_.isEmpty()) return;
  if (id == shortcutID(GlobalShortcutAction::record)) emit activated(GlobalShortcutAction::record);
  if (id == shortcutID(GlobalShortcutAction::pause)) emit activated(GlobalShortcutAction::pause);
}

}  // namespace vorna::portal
